#include "unhex/decode_units.h"

#include "unhex/digit_lanes.h"
#include "unhex/pair_byte.h"
#include "unhex/vector_paths.h"

void decodeUnitsPlain(const unsigned char* text, apr_size_t units, unsigned char* bytes) {
  // The separator at text[2] is never loaded: it is skipped unseen.
  for (apr_size_t i = 0; i < units; ++i, text += 3) {
    const unsigned high = kHexDigits.value[text[0]];
    const unsigned low = kHexDigits.value[text[1]];
    // One test for both characters, as only a non-digit has bit 4; such pairs are rare.
    bytes[i] = (high | low) < 16 ? static_cast<unsigned char>((high << 4) | low) : pairByte(text[0], text[1]);
  }
}

#ifdef QV_HAVE_SSSE3_PATH
namespace {

// Sixteen units at a time: three loads, six shuffles, one check; a block holding any
// pair that is not two digits is left to the plain loop, which knows every other pair.
__attribute__((target("ssse3"))) apr_size_t decodeSixteens(const unsigned char* text, apr_size_t units,
                                                             unsigned char* bytes) {
  apr_size_t done = 0;
  for (; done + 16 <= units; done += 16, text += 48, bytes += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 32));
    __m128i invalid = _mm_setzero_si128();
    const __m128i high = digitValues(everyThird(a, b, c, kFirstDigits), &invalid);
    const __m128i low = digitValues(everyThird(a, b, c, kSecondDigits), &invalid);
    if (_mm_movemask_epi8(invalid) != 0) {
      decodeUnitsPlain(text, 16, bytes);
      continue;
    }
    // A value below 16 shifted by four stays inside its byte.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_or_si128(_mm_slli_epi16(high, 4), low));
  }
  return done;
}

}  // namespace
#endif

void decodeUnits(const unsigned char* text, apr_size_t units, unsigned char* bytes) {
  apr_size_t done = 0;
#ifdef QV_HAVE_SSSE3_PATH
  // The path chosen at start-up, read once per call of thousands of units.
  if (vectorPaths().sixteens) done = decodeSixteens(text, units, bytes);
#endif
  decodeUnitsPlain(text + 3 * done, units - done, bytes + done);
}
