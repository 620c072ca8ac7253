#include "unhex/decode_units.h"

#include "unhex/digit_lanes.h"
#include "unhex/digit_lanes_avx2.h"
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

// Thirty-two units at a time: the sixteen-unit loop's work on two groups side by side,
// units 0-15 in the registers' low lanes and 16-31 in their high ones.
QV_AVX2_TARGET apr_size_t decodeThirtyTwos(const unsigned char* text, apr_size_t units, unsigned char* bytes) {
  apr_size_t done = 0;
  for (; done + 32 <= units; done += 32, text += 96, bytes += 32) {
    const __m256i a = loadLanes(text, text + 48);
    const __m256i b = loadLanes(text + 16, text + 64);
    const __m256i c = loadLanes(text + 32, text + 80);
    __m256i invalid = _mm256_setzero_si256();
    const __m256i high = digitValues(everyThird(a, b, c, kFirstDigits), &invalid);
    const __m256i low = digitValues(everyThird(a, b, c, kSecondDigits), &invalid);
    if (_mm256_movemask_epi8(invalid) != 0) {
      decodeUnitsPlain(text, 32, bytes);
      continue;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), _mm256_or_si256(_mm256_slli_epi16(high, 4), low));
  }
  return done;
}

}  // namespace
#endif

void decodeUnitsOn(const VectorPaths& paths, const unsigned char* text, apr_size_t units, unsigned char* bytes) {
  apr_size_t done = 0;
#ifdef QV_HAVE_SSSE3_PATH
  if (paths.thirtyTwos) done = decodeThirtyTwos(text, units, bytes);
  if (paths.sixteens) done += decodeSixteens(text + 3 * done, units - done, bytes + done);
#else
  (void)paths;
#endif
  decodeUnitsPlain(text + 3 * done, units - done, bytes + done);
}

// The path chosen at start-up, read once per call of thousands of units.
void decodeUnits(const unsigned char* text, apr_size_t units, unsigned char* bytes) {
  decodeUnitsOn(vectorPaths(), text, units, bytes);
}
