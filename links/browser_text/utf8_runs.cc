#include "links/browser_text/utf8_runs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>

#include "links/structure/vector_path.h"
#endif

size_t asciiRunLengthPlain(const unsigned char* p, size_t n) {
  size_t i = 0;
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

#if defined(__x86_64__)
namespace {

// Two 32-byte loads a step, their top bits joined: a document's text is mostly one long
// ASCII run, read here at a quarter of the SSE2 loop's steps.
__attribute__((target("avx2"))) size_t asciiRun64(const unsigned char* p, size_t n) {
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) != 0) break;
  }
  return i;
}

// Chosen once, before main, from the one answer every wide search takes its path from.
const bool kAsciiAvx2 = startupVectorPath() == VectorPath::Avx2;

}  // namespace
#endif

size_t asciiRunLength(const unsigned char* p, size_t n) {
  size_t i = 0;
#if defined(__x86_64__)
  if (kAsciiAvx2 && n >= 64) i = asciiRun64(p, n);
#endif
#if defined(__SSE2__)
  // Sixteen bytes a step: the top bits of a block are its movemask, zero while all are ASCII.
  for (; i + 16 <= n; i += 16) {
    int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  return i + asciiRunLengthPlain(p + i, n - i);
}

namespace {

// The length of the sequence a lead byte begins, and the range its second byte must be in
// (the later ones are 0x80-0xBF): Unicode's table of well-formed UTF-8 byte sequences.
struct Lead {
  unsigned char length, low, high;
};

inline Lead leadOf(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

// How many bytes from p form the start of a well-formed sequence (at most its length).
inline size_t wellFormedPrefix(const unsigned char* p, size_t n, Lead lead) {
  if (n < 2 || p[1] < lead.low || p[1] > lead.high) return 1;
  size_t k = 2;
  while (k < lead.length && k < n && p[k] >= 0x80 && p[k] <= 0xBF) ++k;
  return k;
}

}  // namespace

size_t validUtf8Length(const unsigned char* p, size_t n) {
  size_t i = 0;
  for (;;) {
    i += asciiRunLength(p + i, n - i);
    if (i == n) return n;
    Lead lead = leadOf(p[i]);
    if (lead.length == 0 || n - i < lead.length) return i;
    if (wellFormedPrefix(p + i, n - i, lead) != lead.length) return i;
    i += lead.length;
  }
}

size_t utf8ErrorLength(const unsigned char* p, size_t n) {
  Lead lead = leadOf(p[0]);
  if (lead.length == 0) return 1;
  size_t k = wellFormedPrefix(p, n, lead);
  // A well-formed start that the end cut short may still be completed by the next bytes.
  if (k == n && k < lead.length) return 0;
  return k;
}
