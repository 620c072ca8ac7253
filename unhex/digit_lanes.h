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
  return _mm_or_si128(_mm_and_si128(isDigit, digit), _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

// A class for each byte, from its high half's bits and its low half's: 1 a digit, 2 a
// letter digit, 4 a space, 8 a tab, line feed or carriage return, 0 anything else.
__attribute__((target("ssse3"), always_inline)) inline __m128i byteClasses(__m128i c) {
  const __m128i highClasses = _mm_setr_epi8(8, 0, 4, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i lowClasses =
      _mm_setr_epi8(1 | 4, 1 | 2, 1 | 2, 1 | 2, 1 | 2, 1 | 2, 1 | 2, 1, 1, 1 | 8, 8, 0, 0, 8, 0, 0);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  return _mm_and_si128(_mm_shuffle_epi8(highClasses, _mm_and_si128(_mm_srli_epi16(c, 4), nibble)),
                       _mm_shuffle_epi8(lowClasses, _mm_and_si128(c, nibble)));
}

// Shuffle masks that gather every third byte of 48, from byte `first` on, out of the
// three 16-byte loads: -1 leaves a slot for another load to fill.
struct ThirdsMasks {
  alignas(16) signed char fromLoad[3][16];
};

constexpr ThirdsMasks makeThirdsMasks(int first) {
  ThirdsMasks m{};
  for (int slot = 0; slot < 16; ++slot) {
    const int at = first + 3 * slot;
    for (int load = 0; load < 3; ++load) {
      const int inLoad = at - 16 * load;
      m.fromLoad[load][slot] = inLoad >= 0 && inLoad < 16 ? static_cast<signed char>(inLoad) : -1;
    }
  }
  return m;
}

inline constexpr ThirdsMasks kFirstDigits = makeThirdsMasks(0);
inline constexpr ThirdsMasks kSecondDigits = makeThirdsMasks(1);

__attribute__((target("ssse3"), always_inline)) inline __m128i everyThird(__m128i a, __m128i b, __m128i c,
                                                                          const ThirdsMasks& m) {
  const auto mask = [&](int load) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m.fromLoad[load])); };
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, mask(0)), _mm_shuffle_epi8(b, mask(1))),
                      _mm_shuffle_epi8(c, mask(2)));
}
#endif
