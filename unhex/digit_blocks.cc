#include "unhex/digit_blocks.h"

#include "unhex/digit_lanes.h"
#include "unhex/digit_lanes_avx2.h"
#include "unhex/pair_byte.h"
#include "unhex/vector_paths.h"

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

// Byte shuffles, -1 for a lane left zero: for each set of digit lanes in 8 bytes, the one
// that moves those lanes to the front; and those that move 16 lanes up or down by 0 to 16.
struct ShuffleTables {
  alignas(16) signed char compact[256][16];
  unsigned char count[256];
  alignas(16) signed char up[17][16];
  alignas(16) signed char down[17][16];
  alignas(16) signed char keep[2][16];  // no lane, every lane
};

constexpr ShuffleTables makeShuffleTables() {
  ShuffleTables t{};
  for (int mask = 0; mask < 256; ++mask) {
    int n = 0;
    for (int lane = 0; lane < 8; ++lane)
      if (mask >> lane & 1) t.compact[mask][n++] = static_cast<signed char>(lane);
    t.count[mask] = static_cast<unsigned char>(n);
    for (int slot = n; slot < 16; ++slot) t.compact[mask][slot] = -1;
  }
  for (int by = 0; by <= 16; ++by) {
    for (int lane = 0; lane < 16; ++lane) {
      t.up[by][lane] = lane >= by ? static_cast<signed char>(lane - by) : -1;
      t.down[by][lane] = lane + by < 16 ? static_cast<signed char>(lane + by) : -1;
    }
  }
  for (int lane = 0; lane < 16; ++lane) t.keep[1][lane] = -1;
  return t;
}

constexpr ShuffleTables kShuffles = makeShuffleTables();

// In three blocks of units, the classes each lane may have: digits, and white space every
// third byte from the third on.
struct UnitClasses {
  alignas(16) signed char lanes[3][16];
};

constexpr UnitClasses makeUnitClasses() {
  UnitClasses u{};
  for (int load = 0; load < 3; ++load)
    for (int lane = 0; lane < 16; ++lane) u.lanes[load][lane] = (16 * load + lane) % 3 == 2 ? 4 | 8 : 1 | 2;
  return u;
}

constexpr UnitClasses kUnitClasses = makeUnitClasses();

__attribute__((target("ssse3"), always_inline)) inline __m128i shuffleBy(__m128i v, const signed char* mask) {
  return _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
}

// The digits' values gather in a register, `staged` of them with zero lanes above; every
// 16 become 8 bytes. All in registers: a staging buffer in memory stalls on every reload.
__attribute__((target("ssse3"))) DigitRun digitBlocksSsse3(const unsigned char* text, apr_size_t blocks, int digit,
                                                           unsigned char* bytes) {
  __m128i stage = _mm_setzero_si128();
  unsigned staged = 0;
  if (digit >= 0) {
    stage = _mm_cvtsi32_si128(digit);
    staged = 1;
  }
  DigitRun run{0, 0, -1, false};
  // A class a byte: its high half's bits and its low half's, looked up and combined.
  // 1 a digit, 2 a letter digit, 4 a space, 8 a tab, line feed or carriage return; 0 else.
  const __m128i highClasses = _mm_setr_epi8(8, 0, 4, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i lowClasses =
      _mm_setr_epi8(1 | 4, 1 | 2, 1 | 2, 1 | 2, 1 | 2, 1 | 2, 1 | 2, 1, 1, 1 | 8, 8, 0, 0, 8, 0, 0);
  // What a class adds to the low half to make a digit's value: 9 for a letter.
  const __m128i classAdds = _mm_setr_epi8(0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i digitClasses = _mm_set1_epi8(1 | 2);
  const __m128i zero = _mm_setzero_si128();
  // Two values a lane of 16 bits, the first the high half: times 16 plus one.
  const __m128i weights = _mm_set1_epi16(0x0110);
  for (apr_size_t block = 0; block < blocks; ++block, text += 16) {
    // Pairs each followed by one white-space byte, as od and hexdump write them: sixteen
    // units straight from three blocks, when no digit waits and the blocks start a unit.
    while (staged == 0 && blocks - block >= 3) {
      __m128i units[3];
      unsigned fit = 0;
      for (int load = 0; load < 3; ++load) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * load));
        const __m128i low = _mm_and_si128(c, nibble);
        const __m128i classes =
            _mm_and_si128(_mm_shuffle_epi8(highClasses, _mm_and_si128(_mm_srli_epi16(c, 4), nibble)),
                          _mm_shuffle_epi8(lowClasses, low));
        // Each lane must be of the class its place in the unit wants.
        const __m128i wanted = _mm_load_si128(reinterpret_cast<const __m128i*>(kUnitClasses.lanes[load]));
        fit |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(classes, wanted), zero)));
        units[load] = _mm_add_epi8(low, _mm_shuffle_epi8(classAdds, classes));
      }
      if (fit != 0) break;
      const __m128i high = everyThird(units[0], units[1], units[2], kFirstDigits);
      const __m128i second = everyThird(units[0], units[1], units[2], kSecondDigits);
      // A value below 16 shifted by four stays inside its byte.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + run.produced), _mm_or_si128(_mm_slli_epi16(high, 4), second));
      run.produced += 16;
      run.consumed += 48;
      run.sawDigit = true;
      block += 3;
      text += 48;
    }
    if (block == blocks) break;
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i low = _mm_and_si128(c, nibble);
    const __m128i classes = _mm_and_si128(_mm_shuffle_epi8(highClasses, _mm_and_si128(_mm_srli_epi16(c, 4), nibble)),
                                          _mm_shuffle_epi8(lowClasses, low));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(classes, zero)) != 0) break;
    const unsigned others =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(classes, digitClasses), zero)));
    __m128i values = _mm_add_epi8(low, _mm_shuffle_epi8(classAdds, classes));
    if (others == 0) {
      // Sixteen digits: the stage keeps its count, so its shuffles stay put.
      const __m128i up = _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles.up[staged]));
      const __m128i down = _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles.down[16 - staged]));
      run.sawDigit = true;
      for (;;) {
        const __m128i pairs = _mm_maddubs_epi16(_mm_or_si128(stage, _mm_shuffle_epi8(values, up)), weights);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + run.produced), _mm_packus_epi16(pairs, pairs));
        run.produced += 8;
        run.consumed += 16;
        stage = _mm_shuffle_epi8(values, down);
        if (++block == blocks) break;
        text += 16;
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        const __m128i nextLow = _mm_and_si128(next, nibble);
        const __m128i nextClasses =
            _mm_and_si128(_mm_shuffle_epi8(highClasses, _mm_and_si128(_mm_srli_epi16(next, 4), nibble)),
                          _mm_shuffle_epi8(lowClasses, nextLow));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(nextClasses, digitClasses), zero)) != 0) break;
        values = _mm_add_epi8(nextLow, _mm_shuffle_epi8(classAdds, nextClasses));
      }
      // The block that ended the run is looked at again by the loop.
      if (block == blocks) break;
      --block;
      text -= 16;
      continue;
    }
    // No branch on the layout from here: lines of digits cross blocks at every place.
    const unsigned digits = ~others & 0xFFFF;
    const unsigned lowCount = kShuffles.count[digits & 0xFF];
    const unsigned count = lowCount + kShuffles.count[digits >> 8];
    const __m128i high = shuffleBy(_mm_srli_si128(values, 8), kShuffles.compact[digits >> 8]);
    values = _mm_or_si128(shuffleBy(values, kShuffles.compact[digits & 0xFF]), shuffleBy(high, kShuffles.up[lowCount]));
    run.sawDigit |= count != 0;
    const __m128i joined = _mm_or_si128(stage, shuffleBy(values, kShuffles.up[staged]));
    // Always stored, kept only when 16 values are in: the room for 8 a block is there.
    const __m128i pairs = _mm_maddubs_epi16(joined, weights);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + run.produced), _mm_packus_epi16(pairs, pairs));
    const unsigned total = staged + count;
    const unsigned full = total >> 4;  // total is at most 31
    run.produced += 8 * full;
    const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles.keep[full]));
    stage = _mm_or_si128(_mm_and_si128(keep, shuffleBy(values, kShuffles.down[16 - staged])),
                         _mm_andnot_si128(keep, joined));
    staged = total & 15;
    run.consumed += 16;
  }
  alignas(16) unsigned char left[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(left), stage);
  unsigned i = 0;
  for (; i + 1 < staged; i += 2) bytes[run.produced++] = static_cast<unsigned char>(left[i] << 4 | left[i + 1]);
  run.digit = i < staged ? left[i] : -1;
  return run;
}

// Where AVX2 is: 32 bytes a step. Digits with at most one white-space byte among them close
// its gap by one shift and blend, and take in a digit that waits by another: xxd -p's lines
// of 60 digits and a line feed are nearly all such steps. Pairs each followed by one
// white-space byte go 96 bytes a step; any other mix goes to the 16-byte loop for the
// step's two blocks, and a step that holds any other byte ends the loop.
constexpr unsigned makeUnitSpaces() {
  unsigned lanes = 0;
  for (int lane = 2; lane < 32; lane += 3) lanes |= 1u << lane;
  return lanes;
}

// The white-space lanes of 32 bytes of units from a unit's start.
constexpr unsigned kUnitSpaces = makeUnitSpaces();

// Whole groups of 96 bytes of units from a unit's start, up to the first that holds a byte
// out of its place: 32 bytes from each, units 0-15 in the low lanes and 16-31 in the high.
QV_AVX2_TARGET apr_size_t unitGroupsAvx2(const unsigned char* text, apr_size_t groups, unsigned char* bytes) {
  const __m256i classAdds = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  const ClassTables tables = classTables();
  const __m256i nibble = tables.nibble;
  const __m256i zero = _mm256_setzero_si256();
  apr_size_t done = 0;
  for (; done < groups; ++done, text += 96, bytes += 32) {
    __m256i units[3];
    unsigned misfit = 0;
    for (int load = 0; load < 3; ++load) {
      const __m256i c = loadLanes(text + 16 * load, text + 48 + 16 * load);
      const __m256i classes = byteClasses(c, tables);
      const __m256i wanted = bothLanes(kUnitClasses.lanes[load]);
      misfit |= static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(classes, wanted), zero)));
      units[load] = _mm256_add_epi8(_mm256_and_si256(c, nibble), _mm256_shuffle_epi8(classAdds, classes));
    }
    if (misfit != 0) break;
    const __m256i high = everyThird(units[0], units[1], units[2], kFirstDigits);
    const __m256i second = everyThird(units[0], units[1], units[2], kSecondDigits);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), _mm256_or_si256(_mm256_slli_epi16(high, 4), second));
  }
  return done;
}

// For each lane of the one white-space byte of a step (32: none), the masks it takes,
// loaded rather than built from the lane, which would take the shuffle port.
struct GapStep {
  alignas(32) unsigned char fromGap[32];  // all ones from the gap's lane on
  alignas(16) signed char lastValue[16];  // the top lane's last value to byte 0, the rest zero
};

struct GapSteps {
  GapStep at[33];
  alignas(32) unsigned char waiting[2][32];  // no lane, every lane
};

constexpr GapSteps makeGapSteps() {
  GapSteps t{};
  for (int gap = 0; gap <= 32; ++gap) {
    for (int lane = gap; lane < 32; ++lane) t.at[gap].fromGap[lane] = 0xFF;
    t.at[gap].lastValue[0] = static_cast<signed char>(gap == 32 ? 15 : 14);
    for (int lane = 1; lane < 16; ++lane) t.at[gap].lastValue[lane] = -1;
  }
  for (int lane = 0; lane < 32; ++lane) t.waiting[1][lane] = 0xFF;
  return t;
}

constexpr GapSteps kGapSteps = makeGapSteps();

// What a step of 32 bytes carries to the next: the digit that waits for its partner, in
// byte 0 of `carry`, while `waiting` is 1.
struct GapCarry {
  unsigned waiting;
  __m128i carry;
};

// A step of digits with at most one white-space byte, at `gap` (32: none): 15 or 16 bytes.
QV_AVX2_TARGET __attribute__((always_inline)) inline unsigned char* gapStep(__m256i values, apr_size_t gap,
                                                                            __m256i weights, GapCarry& state,
                                                                            unsigned char* out) {
  const GapStep& step = kGapSteps.at[gap];
  // From the gap on, each lane takes its right neighbour's value.
  const __m256i next = _mm256_alignr_epi8(_mm256_permute2x128_si256(values, values, 0x81), values, 1);
  const __m256i squeezed =
      _mm256_blendv_epi8(values, next, _mm256_load_si256(reinterpret_cast<const __m256i*>(step.fromGap)));
  // The waiting digit goes in front, every value one lane up.
  const __m256i previous = _mm256_alignr_epi8(squeezed, _mm256_permute2x128_si256(squeezed, squeezed, 0x08), 15);
  const __m256i behind = _mm256_or_si256(previous, _mm256_zextsi128_si256(state.carry));
  const __m256i joined = _mm256_blendv_epi8(
      squeezed, behind, _mm256_load_si256(reinterpret_cast<const __m256i*>(kGapSteps.waiting[state.waiting])));
  // Always 16 stored, kept as far as the pairs go: the room for 8 a block is there.
  const __m256i pairs = _mm256_maddubs_epi16(joined, weights);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_packus_epi16(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1)));
  const unsigned total = state.waiting + 31 + static_cast<unsigned>(gap >> 5);  // 32 digits without a gap
  state.waiting = total & 1;
  // An odd total leaves the last squeezed value waiting, with or without one taken in.
  state.carry = _mm_shuffle_epi8(_mm256_extracti128_si256(squeezed, 1),
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(step.lastValue)));
  return out + (total >> 1);
}

QV_AVX2_TARGET DigitRun digitBlocksAvx2(const unsigned char* text, apr_size_t blocks, int digit, unsigned char* bytes) {
  const __m256i classAdds = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  const ClassTables tables = classTables();
  const __m256i nibble = tables.nibble;
  const __m256i digitClasses = _mm256_set1_epi8(1 | 2);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i weights = _mm256_set1_epi16(0x0110);
  const unsigned char* const start = text;
  // Whole steps of two blocks; an odd block is left to the tail.
  const unsigned char* const stop = text + 32 * (blocks / 2);
  unsigned char* out = bytes;
  GapCarry state{digit >= 0 ? 1u : 0u, _mm_cvtsi32_si128(digit >= 0 ? digit : 0)};
  bool sawDigit = false;
  while (text != stop) {
    // Two steps at a time, one test for both: a loop of half the turns.
    for (; stop - text >= 64; text += 64) {
      const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
      const __m256i c1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32));
      const __m256i classes0 = byteClasses(c0, tables);
      const __m256i classes1 = byteClasses(c1, tables);
      const unsigned others =
          static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(classes0, classes1), zero)));
      const unsigned spaces0 = static_cast<unsigned>(
          _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(classes0, digitClasses), zero)));
      const unsigned spaces1 = static_cast<unsigned>(
          _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(classes1, digitClasses), zero)));
      if ((others | (spaces0 & (spaces0 - 1)) | (spaces1 & (spaces1 - 1))) != 0) break;
      // The bit above the mask makes the gap 32 where there is none.
      out = gapStep(_mm256_add_epi8(_mm256_and_si256(c0, nibble), _mm256_shuffle_epi8(classAdds, classes0)),
                    static_cast<apr_size_t>(__builtin_ctzll(spaces0 | 1ull << 32)), weights, state, out);
      out = gapStep(_mm256_add_epi8(_mm256_and_si256(c1, nibble), _mm256_shuffle_epi8(classAdds, classes1)),
                    static_cast<apr_size_t>(__builtin_ctzll(spaces1 | 1ull << 32)), weights, state, out);
      sawDigit = true;
    }
    if (text == stop) break;
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
    const __m256i classes = byteClasses(c, tables);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(classes, zero)) != 0) break;
    const unsigned spaces =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(classes, digitClasses), zero)));
    if ((spaces & (spaces - 1)) == 0) {
      out = gapStep(_mm256_add_epi8(_mm256_and_si256(c, nibble), _mm256_shuffle_epi8(classAdds, classes)),
                    static_cast<apr_size_t>(__builtin_ctzll(spaces | 1ull << 32)), weights, state, out);
      sawDigit = true;
      text += 32;
      continue;
    }
    // Some other mix of white space.
    if (state.waiting == 0 && spaces == kUnitSpaces) {
      const apr_size_t groups = unitGroupsAvx2(text, static_cast<apr_size_t>(stop - text) / 96, out);
      out += 32 * groups;
      text += 96 * groups;
      sawDigit |= groups != 0;
      if (groups != 0) continue;
    }
    const DigitRun step = digitBlocksSsse3(text, 2, state.waiting != 0 ? _mm_cvtsi128_si32(state.carry) : -1, out);
    out += step.produced;
    sawDigit |= step.sawDigit;
    state = GapCarry{step.digit >= 0 ? 1u : 0u, _mm_cvtsi32_si128(step.digit >= 0 ? step.digit : 0)};
    text += 32;
  }
  const apr_size_t done = static_cast<apr_size_t>(text - start);
  const DigitRun tail =
      digitBlocksSsse3(text, blocks - done / 16, state.waiting != 0 ? _mm_cvtsi128_si32(state.carry) : -1, out);
  return DigitRun{done + tail.consumed, static_cast<apr_size_t>(out - bytes) + tail.produced, tail.digit,
                  sawDigit || tail.sawDigit};
}

// Where AVX-512 has byte compression (VBMI2): 64 bytes a step, the digits compressed to
// the front of a register and joined to those staged, every 64 of them 32 bytes, no branch
// on the layout at all. A chunk holding any other byte is left to the 16-byte loop.
struct WideTables {
  alignas(64) unsigned char join[65][64];  // lanes below the staged count from the stage, the rest from the new
  alignas(64) unsigned char rest[65][64];  // the new digits left over once 64 are out
};

constexpr WideTables makeWideTables() {
  WideTables t{};
  for (int staged = 0; staged <= 64; ++staged) {
    for (int lane = 0; lane < 64; ++lane) {
      t.join[staged][lane] = static_cast<unsigned char>(lane < staged ? lane : 64 + lane - staged);
      t.rest[staged][lane] = static_cast<unsigned char>((lane + 64 - staged) & 63);
    }
  }
  return t;
}

constexpr WideTables kWide = makeWideTables();

#define QV_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2")))

QV_WIDE_TARGET DigitRun digitBlocksWide(const unsigned char* text, apr_size_t blocks, int digit, unsigned char* bytes) {
  const __m512i highClasses = _mm512_broadcast_i32x4(_mm_setr_epi8(8, 0, 4, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  const __m512i lowClasses = _mm512_broadcast_i32x4(
      _mm_setr_epi8(1 | 4, 1 | 2, 1 | 2, 1 | 2, 1 | 2, 1 | 2, 1 | 2, 1, 1, 1 | 8, 8, 0, 0, 8, 0, 0));
  const __m512i classAdds = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  const __m512i nibble = _mm512_set1_epi8(0x0F);
  const __m512i digitClasses = _mm512_set1_epi8(1 | 2);
  const __m512i weights = _mm512_set1_epi16(0x0110);
  __m512i stage = _mm512_setzero_si512();
  unsigned staged = 0;
  if (digit >= 0) {
    stage = _mm512_castsi128_si512(_mm_cvtsi32_si128(digit));
    staged = 1;
  }
  DigitRun run{0, 0, -1, false};
  apr_size_t chunk = 0;
  for (; chunk < blocks / 4; ++chunk, text += 64) {
    const __m512i c = _mm512_loadu_si512(text);
    const __m512i low = _mm512_and_si512(c, nibble);
    const __m512i classes =
        _mm512_and_si512(_mm512_shuffle_epi8(highClasses, _mm512_and_si512(_mm512_srli_epi16(c, 4), nibble)),
                         _mm512_shuffle_epi8(lowClasses, low));
    if (_mm512_testn_epi8_mask(classes, classes) != 0) break;
    const __mmask64 digits = _mm512_test_epi8_mask(classes, digitClasses);
    const __m512i values =
        _mm512_maskz_compress_epi8(digits, _mm512_add_epi8(low, _mm512_shuffle_epi8(classAdds, classes)));
    const unsigned count = static_cast<unsigned>(__builtin_popcountll(digits));
    run.sawDigit |= count != 0;
    const __m512i joined = _mm512_permutex2var_epi8(stage, _mm512_load_si512(kWide.join[staged]), values);
    // Always stored, kept only when 64 values are in: the room for 32 a chunk is there.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + run.produced),
                        _mm512_cvtepi16_epi8(_mm512_maddubs_epi16(joined, weights)));
    const unsigned total = staged + count;
    const unsigned full = total >> 6;  // total is at most 127
    run.produced += 32 * full;
    const __mmask64 left = staged == 64 ? ~0ull : (1ull << staged) - 1;
    const __m512i rest = _mm512_maskz_permutexvar_epi8(left, _mm512_load_si512(kWide.rest[staged]), values);
    stage = _mm512_mask_mov_epi8(joined, static_cast<__mmask64>(0) - full, rest);
    staged = total & 63;
  }
  run.consumed = 64 * chunk;
  alignas(64) unsigned char leftOver[64];
  _mm512_store_si512(leftOver, stage);
  unsigned i = 0;
  for (; i + 1 < staged; i += 2) bytes[run.produced++] = static_cast<unsigned char>(leftOver[i] << 4 | leftOver[i + 1]);
  const int waiting = i < staged ? leftOver[i] : -1;
  const DigitRun tail = digitBlocksSsse3(text, blocks - 4 * chunk, waiting, bytes + run.produced);
  return DigitRun{run.consumed + tail.consumed, run.produced + tail.produced, tail.digit,
                  run.sawDigit || tail.sawDigit};
}

}  // namespace
#endif

DigitRun decodeDigitBlocksOn(DigitPath path, const unsigned char* text, apr_size_t blocks, int digit,
                             unsigned char* bytes) {
#ifdef QV_HAVE_SSSE3_PATH
  if (path == DigitPath::Wide) return digitBlocksWide(text, blocks, digit, bytes);
  if (path == DigitPath::Avx2) return digitBlocksAvx2(text, blocks, digit, bytes);
  if (path == DigitPath::Ssse3) return digitBlocksSsse3(text, blocks, digit, bytes);
#else
  (void)path;
#endif
  return decodeDigitBlocksPlain(text, blocks, digit, bytes);
}

// The path chosen at start-up, read once per call of many blocks.
DigitRun decodeDigitBlocks(const unsigned char* text, apr_size_t blocks, int digit, unsigned char* bytes) {
  return decodeDigitBlocksOn(vectorPaths().digits, text, blocks, digit, bytes);
}
