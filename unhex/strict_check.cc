#include "unhex/strict_check.h"

#include "unhex/digit_blocks.h"
#include "unhex/digit_lanes.h"
#include "unhex/pair_byte.h"
#include "unhex/vector_paths.h"

apr_size_t firstBadUnitBytePlain(const unsigned char* text, apr_size_t length, int phase) {
  for (apr_size_t i = 0; i < length; ++i) {
    const bool fits = phase == 2 ? isPlainSpace(text[i]) : kHexDigits.value[text[i]] < 16;
    if (!fits) return i;
    phase = phase == 2 ? 0 : phase + 1;
  }
  return length;
}

apr_size_t firstBadPlainBytePlain(const unsigned char* text, apr_size_t length) {
  for (apr_size_t i = 0; i < length; ++i)
    if (kHexDigits.value[text[i]] >= 16 && !isPlainSpace(text[i])) return i;
  return length;
}

#ifdef QV_HAVE_SSSE3_PATH
namespace {

// For units from each phase, the classes each lane of three blocks may have: white space
// where the separators fall, digits elsewhere.
struct UnitPlaces {
  alignas(16) signed char lanes[3][3][16];
};

constexpr UnitPlaces makeUnitPlaces() {
  UnitPlaces u{};
  for (int phase = 0; phase < 3; ++phase)
    for (int load = 0; load < 3; ++load)
      for (int lane = 0; lane < 16; ++lane)
        u.lanes[phase][load][lane] = (16 * load + lane + phase) % 3 == 2 ? 4 | 8 : 1 | 2;
  return u;
}

constexpr UnitPlaces kUnitPlaces = makeUnitPlaces();

// Whole 48-byte groups (the phase comes round again after each) up to the first that holds
// a byte out of place; the plain loop finds which.
__attribute__((target("ssse3"))) apr_size_t goodUnitGroups(const unsigned char* text, apr_size_t length, int phase) {
  const __m128i zero = _mm_setzero_si128();
  apr_size_t done = 0;
  for (; done + 48 <= length; done += 48) {
    unsigned bad = 0;
    for (int load = 0; load < 3; ++load) {
      const __m128i classes = byteClasses(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done + 16 * load)));
      const __m128i wanted = _mm_load_si128(reinterpret_cast<const __m128i*>(kUnitPlaces.lanes[phase][load]));
      bad |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(classes, wanted), zero)));
    }
    if (bad != 0) break;
  }
  return done;
}

__attribute__((target("ssse3"))) apr_size_t goodPlainBlocks(const unsigned char* text, apr_size_t length) {
  const __m128i zero = _mm_setzero_si128();
  apr_size_t done = 0;
  for (; done + 16 <= length; done += 16) {
    const __m128i classes = byteClasses(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(classes, zero)) != 0) break;
  }
  return done;
}

}  // namespace
#endif

apr_size_t firstBadUnitByte(const unsigned char* text, apr_size_t length, int phase) {
  apr_size_t done = 0;
#ifdef QV_HAVE_SSSE3_PATH
  // The path chosen at start-up, read once per block read.
  if (vectorPaths().sixteens) done = goodUnitGroups(text, length, phase);
#endif
  return done + firstBadUnitBytePlain(text + done, length - done, phase);
}

apr_size_t firstBadPlainByte(const unsigned char* text, apr_size_t length) {
  apr_size_t done = 0;
#ifdef QV_HAVE_SSSE3_PATH
  if (vectorPaths().sixteens) done = goodPlainBlocks(text, length);
#endif
  return done + firstBadPlainBytePlain(text + done, length - done);
}
