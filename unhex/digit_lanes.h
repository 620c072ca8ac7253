// Sixteen bytes at a time: hexadecimal digits to their values, for the vectorised paths.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QV_HAVE_SSSE3_PATH 1

// Each digit's value, 0 elsewhere; lanes that hold no digit are set to all ones in `*invalid`.
__attribute__((target("ssse3"), always_inline)) inline __m128i digitValues(__m128i c, __m128i* invalid) {
  const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
  const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
  *invalid = _mm_or_si128(*invalid, _mm_andnot_si128(_mm_or_si128(isDigit, isLetter), _mm_set1_epi8(-1)));
  return _mm_or_si128(_mm_and_si128(isDigit, digit),
                      _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}
#endif
