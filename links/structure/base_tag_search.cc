#include "links/structure/base_tag_search.h"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

const VectorPath kPath = startupVectorPath();

// Whether q, a "<", may open a base tag: the bytes to end that it has, read as far as they go.
bool opensBaseTag(const char* q, const char* end) {
  static const char kName[] = "base";
  const char* p = q + 1;
  for (size_t i = 0; i < 4; ++i, ++p) {
    if (p == end) return true;
    if ((static_cast<unsigned char>(*p) | 0x20) != static_cast<unsigned char>(kName[i])) return false;
  }
  if (p == end) return true;
  const unsigned char c = static_cast<unsigned char>(*p);
  const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return !letter && !(c >= '0' && c <= '9');
}

const char* findPlain(const char* p, const char* end) {
  for (; p < end; ++p)
    if (*p == '<' && opensBaseTag(p, end)) return p;
  return end;
}

#if defined(__x86_64__)
// A "<" then a "b" or "B": one compare of the bytes, one of the bytes one further on, the
// second with bit 5 set so that both cases meet. Pages hold few such pairs.
const char* findSse2(const char* p, const char* end) {
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i b = _mm_set1_epi8('b');
  const __m128i caseBit = _mm_set1_epi8(0x20);
  // The second load reaches one byte further: both stay inside [p, end).
  for (; end - p > 16; p += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    unsigned pairs = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(here, lt), _mm_cmpeq_epi8(_mm_or_si128(next, caseBit), b))));
    for (; pairs; pairs &= pairs - 1) {
      const char* const q = p + __builtin_ctz(pairs);
      if (opensBaseTag(q, end)) return q;
    }
  }
  return findPlain(p, end);
}

__attribute__((target("avx2"))) const char* findAvx2(const char* p, const char* end) {
  const __m256i lt = _mm256_set1_epi8('<');
  const __m256i b = _mm256_set1_epi8('b');
  const __m256i caseBit = _mm256_set1_epi8(0x20);
  for (; end - p > 32; p += 32) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    uint32_t pairs = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(here, lt), _mm256_cmpeq_epi8(_mm256_or_si256(next, caseBit), b))));
    for (; pairs; pairs &= pairs - 1) {
      const char* const q = p + __builtin_ctz(pairs);
      if (opensBaseTag(q, end)) return q;
    }
  }
  return findSse2(p, end);
}
#endif

}  // namespace

const char* findBaseTagOpeningBy(VectorPath path, const char* p, const char* end) {
#if defined(__x86_64__)
  if (path == VectorPath::Avx2) return findAvx2(p, end);
  if (path == VectorPath::Sse2) return findSse2(p, end);
#else
  (void)path;
#endif
  return findPlain(p, end);
}

const char* findBaseTagOpening(const char* p, const char* end) { return findBaseTagOpeningBy(kPath, p, end); }
