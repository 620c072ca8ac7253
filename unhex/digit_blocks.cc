#include "digit_blocks.h"

#include "digit_lanes.h"
#include "pair_byte.h"

DigitRun decodeDigitBlocksPlain(const unsigned char* text, apr_size_t blocks, int digit, unsigned char* bytes) {
  DigitRun run{0, 0, digit, false};
  for (apr_size_t block = 0; block < blocks; ++block, text += 16) {
    for (int i = 0; i < 16; ++i)
      if (kHexDigits.value[text[i]] >= 16 && !isPlainSpace(text[i])) return run;
    for (int i = 0; i < 16; ++i) {
      const int value = kHexDigits.value[text[i]];
      if (value >= 16) continue;
      run.sawDigit = true;
      if (run.digit < 0) {
        run.digit = value;
      } else {
        bytes[run.produced++] = static_cast<unsigned char>(run.digit << 4 | value);
        run.digit = -1;
      }
    }
    run.consumed += 16;
  }
  return run;
}

#ifdef QV_HAVE_SSSE3_PATH
namespace {

// For each set of digit lanes in 8 bytes, the shuffle that moves those lanes to the front.
struct CompactTable {
  alignas(16) signed char shuffle[256][8];
  unsigned char count[256];
};

constexpr CompactTable makeCompactTable() {
  CompactTable t{};
  for (int mask = 0; mask < 256; ++mask) {
    int n = 0;
    for (int lane = 0; lane < 8; ++lane)
      if (mask >> lane & 1) t.shuffle[mask][n++] = static_cast<signed char>(lane);
    t.count[mask] = static_cast<unsigned char>(n);
    for (int slot = n; slot < 8; ++slot) t.shuffle[mask][slot] = -1;
  }
  return t;
}

constexpr CompactTable kCompact = makeCompactTable();

__attribute__((target("ssse3"), always_inline)) inline __m128i loadShuffle(unsigned mask) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kCompact.shuffle[mask]));
}

// The digits' values are gathered into `stage`, and every 16 of them become 8 bytes.
__attribute__((target("ssse3"))) DigitRun digitBlocksSsse3(const unsigned char* text, apr_size_t blocks, int digit,
                                                           unsigned char* bytes) {
  alignas(16) unsigned char stage[48] = {};
  unsigned staged = 0;
  if (digit >= 0) stage[staged++] = static_cast<unsigned char>(digit);
  DigitRun run{0, 0, -1, false};
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  // Two values a lane of 16 bits, the first the high half: times 16 plus one.
  const __m128i weights = _mm_set1_epi16(0x0110);
  for (apr_size_t block = 0; block < blocks; ++block, text += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    __m128i invalid = _mm_setzero_si128();
    const __m128i values = digitValues(c, &invalid);
    const __m128i white = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, space), _mm_cmpeq_epi8(c, lineFeed)),
                                       _mm_or_si128(_mm_cmpeq_epi8(c, tab), _mm_cmpeq_epi8(c, carriageReturn)));
    const unsigned others = static_cast<unsigned>(_mm_movemask_epi8(invalid));
    if ((others & ~static_cast<unsigned>(_mm_movemask_epi8(white))) != 0) break;
    const unsigned digits = ~others & 0xFFFF;
    run.sawDigit |= digits != 0;
    if (digits == 0xFFFF) {
      // Lines of xxd -p are mostly such blocks: no gathering needed.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(stage + staged), values);
      staged += 16;
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(stage + staged), _mm_shuffle_epi8(values, loadShuffle(digits & 0xFF)));
      staged += kCompact.count[digits & 0xFF];
      _mm_storel_epi64(reinterpret_cast<__m128i*>(stage + staged),
                       _mm_shuffle_epi8(_mm_srli_si128(values, 8), loadShuffle(digits >> 8)));
      staged += kCompact.count[digits >> 8];
    }
    if (staged >= 16) {
      const __m128i pairs = _mm_maddubs_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(stage)), weights);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + run.produced), _mm_packus_epi16(pairs, pairs));
      run.produced += 8;
      staged -= 16;
      _mm_store_si128(reinterpret_cast<__m128i*>(stage), _mm_load_si128(reinterpret_cast<const __m128i*>(stage + 16)));
    }
    run.consumed += 16;
  }
  unsigned i = 0;
  for (; i + 1 < staged; i += 2) bytes[run.produced++] = static_cast<unsigned char>(stage[i] << 4 | stage[i + 1]);
  run.digit = i < staged ? stage[i] : -1;
  return run;
}

}  // namespace
#endif

DigitRun decodeDigitBlocks(const unsigned char* text, apr_size_t blocks, int digit, unsigned char* bytes) {
#ifdef QV_HAVE_SSSE3_PATH
  // A read of a flag the runtime set at start-up, once per call of many blocks.
  if (__builtin_cpu_supports("ssse3")) return digitBlocksSsse3(text, blocks, digit, bytes);
#endif
  return decodeDigitBlocksPlain(text, blocks, digit, bytes);
}
