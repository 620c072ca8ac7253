// Thirty-two bytes at a time, as two 16-byte lanes side by side: the AVX2 loops' helpers.
#pragma once

#include "unhex/digit_lanes.h"

#ifdef QV_HAVE_SSSE3_PATH
#define QV_AVX2_TARGET __attribute__((target("avx2")))

// AVX2's byte shuffles stay inside each 16-byte lane; so 48 bytes of units go as three
// registers, each with 16 bytes of the first 48 in its low lane and the same 16 of the next
// 48 in its high one, and the 16-byte masks serve both lanes.
QV_AVX2_TARGET __attribute__((always_inline)) inline __m256i loadLanes(const unsigned char* low,
                                                                       const unsigned char* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

QV_AVX2_TARGET __attribute__((always_inline)) inline __m256i bothLanes(const signed char* mask) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
}

QV_AVX2_TARGET __attribute__((always_inline)) inline __m256i everyThird(__m256i a, __m256i b, __m256i c,
                                                                        const ThirdsMasks& m) {
  return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(a, bothLanes(m.fromLoad[0])),
                                         _mm256_shuffle_epi8(b, bothLanes(m.fromLoad[1]))),
                         _mm256_shuffle_epi8(c, bothLanes(m.fromLoad[2])));
}

// Each digit's value, 0 elsewhere; lanes that hold no digit are set to all ones in `*invalid`.
QV_AVX2_TARGET __attribute__((always_inline)) inline __m256i digitValues(__m256i c, __m256i* invalid) {
  const __m256i digit = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
  const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
  const __m256i letter = _mm256_sub_epi8(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
  const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
  *invalid = _mm256_or_si256(*invalid, _mm256_andnot_si256(_mm256_or_si256(isDigit, isLetter), _mm256_set1_epi8(-1)));
  return _mm256_or_si256(_mm256_and_si256(isDigit, digit),
                         _mm256_and_si256(isLetter, _mm256_add_epi8(letter, _mm256_set1_epi8(10))));
}

// The classes of byteClasses, thirty-two bytes at a time, from tables a loop keeps in
// registers: built inside the loop, the compiler builds them again at every step.
struct ClassTables {
  __m256i high;
  __m256i low;
  __m256i nibble;
};

QV_AVX2_TARGET __attribute__((always_inline)) inline ClassTables classTables() {
  return ClassTables{_mm256_broadcastsi128_si256(_mm_setr_epi8(8, 0, 4, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0)),
                     _mm256_broadcastsi128_si256(
                         _mm_setr_epi8(1 | 4, 1 | 2, 1 | 2, 1 | 2, 1 | 2, 1 | 2, 1 | 2, 1, 1, 1 | 8, 8, 0, 0, 8, 0, 0)),
                     _mm256_set1_epi8(0x0F)};
}

QV_AVX2_TARGET __attribute__((always_inline)) inline __m256i byteClasses(__m256i c, const ClassTables& t) {
  return _mm256_and_si256(_mm256_shuffle_epi8(t.high, _mm256_and_si256(_mm256_srli_epi16(c, 4), t.nibble)),
                          _mm256_shuffle_epi8(t.low, _mm256_and_si256(c, t.nibble)));
}
#endif
