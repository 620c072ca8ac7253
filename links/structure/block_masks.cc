#include "links/structure/block_masks.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define QV_HAVE_WIDE_BLOCKS 1  // SSE2 is part of x86-64; AVX2 is looked up at run time
#endif

namespace {

// A path's masks of a whole block, from the bytes of a 64-byte buffer.
void classifyWhole(VectorPath path, const char* p, BlockMasks* masks);
uint64_t startsWhole(VectorPath path, const char* p);
void tagWhole(VectorPath path, const char* p, TagMasks* masks);

}  // namespace

void classifyBlockPlain(const char* p, size_t n, BlockMasks* m) {
  *m = BlockMasks{};
  for (size_t i = 0; i < n && i < kBlockBytes; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const uint64_t bit = uint64_t{1} << i;
    if (c == '<') m->lt |= bit;
    if (c == '>') m->gt |= bit;
    if (c == '"') m->doubleQuote |= bit;
    if (c == '\'') m->singleQuote |= bit;
    if (c == '=') m->equals |= bit;
    if (c == '&') m->amp |= bit;
    if ((c >= 0x09 && c <= 0x0D) || c == ' ') m->space |= bit;
    if (c == '/') m->slash |= bit;
    if (c == '-') m->dash |= bit;
    if (c == '!') m->bang |= bit;
    if (c == 0) m->nul |= bit;
    if (c == '\r') m->cr |= bit;
    if (c == '\n') m->lf |= bit;
    if (c < 0x21 || c > 0x7E) m->outside |= bit;
  }
}

uint64_t classifyStartsPlain(const char* p, size_t n) {
  uint64_t lt = 0;
  for (size_t i = 0; i < n && i < kBlockBytes; ++i) {
    if (p[i] == '<') lt |= uint64_t{1} << i;
  }
  return lt;
}

uint64_t classifyStartsBy(VectorPath path, const char* p, size_t n) {
  if (path == VectorPath::Plain) return classifyStartsPlain(p, n);
  if (n >= kBlockBytes) return startsWhole(path, p);
  char copy[kBlockBytes] = {};
  if (n > 0) std::memcpy(copy, p, n);
  return startsWhole(path, copy) & firstBits(n);
}

void classifyTagBlockPlain(const char* p, size_t n, TagMasks* masks) {
  BlockMasks m;
  classifyBlockPlain(p, n, &m);
  *masks = TagMasks{m.lt, m.gt, m.doubleQuote, m.singleQuote, m.space, m.lf, m.outside | m.slash | m.equals | m.gt};
}

void classifyTagBlockBy(VectorPath path, const char* p, size_t n, TagMasks* masks) {
  if (path == VectorPath::Plain) {
    classifyTagBlockPlain(p, n, masks);
    return;
  }
  if (n >= kBlockBytes) {
    tagWhole(path, p, masks);
    return;
  }
  char copy[kBlockBytes] = {};
  if (n > 0) std::memcpy(copy, p, n);
  tagWhole(path, copy, masks);
  const uint64_t keep = firstBits(n);
  masks->lt &= keep;
  masks->gt &= keep;
  masks->doubleQuote &= keep;
  masks->singleQuote &= keep;
  masks->space &= keep;
  masks->lf &= keep;
  masks->nameEnd &= keep;
}

void classifyBlockBy(VectorPath path, const char* p, size_t n, BlockMasks* masks) {
  if (path == VectorPath::Plain) {
    classifyBlockPlain(p, n, masks);
    return;
  }
  if (n >= kBlockBytes) {
    classifyWhole(path, p, masks);
    return;
  }
  // The window's last bytes: a copy, so that no load reaches past them; the copy's padding
  // sets bits (NUL, outside) that the cut below clears.
  char copy[kBlockBytes] = {};
  if (n > 0) std::memcpy(copy, p, n);
  classifyWhole(path, copy, masks);
  const uint64_t keep = firstBits(n);
  masks->lt &= keep;
  masks->gt &= keep;
  masks->doubleQuote &= keep;
  masks->singleQuote &= keep;
  masks->equals &= keep;
  masks->amp &= keep;
  masks->space &= keep;
  masks->slash &= keep;
  masks->dash &= keep;
  masks->bang &= keep;
  masks->nul &= keep;
  masks->cr &= keep;
  masks->lf &= keep;
  masks->outside &= keep;
}

#ifdef QV_HAVE_WIDE_BLOCKS
namespace {

#define QV_SSE2 __attribute__((always_inline)) static inline
#define QV_AVX2 __attribute__((target("avx2"), always_inline)) static inline

// Each kind's lanes of a 16- or 32-byte load become bits of its mask. The byte compares are
// signed: bytes from 0x80 on are below every bound, so "below 0x21" takes them in with the controls.

QV_SSE2 uint64_t lanes(__m128i v) { return static_cast<uint16_t>(_mm_movemask_epi8(v)); }
QV_SSE2 __m128i is(__m128i c, char byte) { return _mm_cmpeq_epi8(c, _mm_set1_epi8(byte)); }

QV_SSE2 void classify16(const char* p, unsigned shift, BlockMasks* m) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i controls =
      _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(0x08)), _mm_cmpgt_epi8(_mm_set1_epi8(0x0E), c));
  const __m128i outside = _mm_or_si128(_mm_cmpgt_epi8(_mm_set1_epi8(0x21), c), is(c, 0x7F));
  m->lt |= lanes(is(c, '<')) << shift;
  m->gt |= lanes(is(c, '>')) << shift;
  m->doubleQuote |= lanes(is(c, '"')) << shift;
  m->singleQuote |= lanes(is(c, '\'')) << shift;
  m->equals |= lanes(is(c, '=')) << shift;
  m->amp |= lanes(is(c, '&')) << shift;
  m->space |= lanes(_mm_or_si128(is(c, ' '), controls)) << shift;
  m->slash |= lanes(is(c, '/')) << shift;
  m->dash |= lanes(is(c, '-')) << shift;
  m->bang |= lanes(is(c, '!')) << shift;
  m->nul |= lanes(_mm_cmpeq_epi8(c, _mm_setzero_si128())) << shift;
  m->cr |= lanes(is(c, '\r')) << shift;
  m->lf |= lanes(is(c, '\n')) << shift;
  m->outside |= lanes(outside) << shift;
}

QV_AVX2 uint64_t lanes(__m256i v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
QV_AVX2 __m256i is(__m256i c, char byte) { return _mm256_cmpeq_epi8(c, _mm256_set1_epi8(byte)); }

QV_AVX2 void classify32(const char* p, unsigned shift, BlockMasks* m) {
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i controls =
      _mm256_and_si256(_mm256_cmpgt_epi8(c, _mm256_set1_epi8(0x08)), _mm256_cmpgt_epi8(_mm256_set1_epi8(0x0E), c));
  const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(0x21), c), is(c, 0x7F));
  m->lt |= lanes(is(c, '<')) << shift;
  m->gt |= lanes(is(c, '>')) << shift;
  m->doubleQuote |= lanes(is(c, '"')) << shift;
  m->singleQuote |= lanes(is(c, '\'')) << shift;
  m->equals |= lanes(is(c, '=')) << shift;
  m->amp |= lanes(is(c, '&')) << shift;
  m->space |= lanes(_mm256_or_si256(is(c, ' '), controls)) << shift;
  m->slash |= lanes(is(c, '/')) << shift;
  m->dash |= lanes(is(c, '-')) << shift;
  m->bang |= lanes(is(c, '!')) << shift;
  m->nul |= lanes(_mm256_cmpeq_epi8(c, _mm256_setzero_si256())) << shift;
  m->cr |= lanes(is(c, '\r')) << shift;
  m->lf |= lanes(is(c, '\n')) << shift;
  m->outside |= lanes(outside) << shift;
}

// One load's kinds, each as the lanes' bits, to be placed at `shift` in the block's masks.
QV_SSE2 void tag16(__m128i c, unsigned shift, TagMasks* m) {
  const __m128i controls =
      _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(0x08)), _mm_cmpgt_epi8(_mm_set1_epi8(0x0E), c));
  const __m128i gt = is(c, '>');
  const __m128i outside = _mm_or_si128(_mm_cmpgt_epi8(_mm_set1_epi8(0x21), c), is(c, 0x7F));
  const __m128i marks = _mm_or_si128(_mm_or_si128(is(c, '/'), is(c, '=')), gt);
  m->lt |= lanes(is(c, '<')) << shift;
  m->gt |= lanes(gt) << shift;
  m->doubleQuote |= lanes(is(c, '"')) << shift;
  m->singleQuote |= lanes(is(c, '\'')) << shift;
  m->space |= lanes(_mm_or_si128(is(c, ' '), controls)) << shift;
  m->lf |= lanes(is(c, '\n')) << shift;
  m->nameEnd |= lanes(_mm_or_si128(outside, marks)) << shift;
}

QV_AVX2 void tag32(__m256i c, unsigned shift, TagMasks* m) {
  const __m256i controls =
      _mm256_and_si256(_mm256_cmpgt_epi8(c, _mm256_set1_epi8(0x08)), _mm256_cmpgt_epi8(_mm256_set1_epi8(0x0E), c));
  const __m256i gt = is(c, '>');
  const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(0x21), c), is(c, 0x7F));
  const __m256i marks = _mm256_or_si256(_mm256_or_si256(is(c, '/'), is(c, '=')), gt);
  m->lt |= lanes(is(c, '<')) << shift;
  m->gt |= lanes(gt) << shift;
  m->doubleQuote |= lanes(is(c, '"')) << shift;
  m->singleQuote |= lanes(is(c, '\'')) << shift;
  m->space |= lanes(_mm256_or_si256(is(c, ' '), controls)) << shift;
  m->lf |= lanes(is(c, '\n')) << shift;
  m->nameEnd |= lanes(_mm256_or_si256(outside, marks)) << shift;
}

// Built in a local record, which stays in registers, and stored once.
__attribute__((target("avx2"))) void tagAvx2(const char* p, TagMasks* out) {
  TagMasks m{};
  tag32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), 0, &m);
  tag32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), 32, &m);
  *out = m;
}

void tagSse2(const char* p, TagMasks* out) {
  TagMasks m{};
  for (unsigned i = 0; i < kBlockBytes; i += 16) tag16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), i, &m);
  *out = m;
}

void tagWhole(VectorPath path, const char* p, TagMasks* masks) {
  if (path == VectorPath::Avx2) {
    tagAvx2(p, masks);
  } else if (path == VectorPath::Sse2) {
    tagSse2(p, masks);
  } else {
    classifyTagBlockPlain(p, kBlockBytes, masks);
  }
}

__attribute__((target("avx2"))) void classifyAvx2(const char* p, BlockMasks* m) {
  *m = BlockMasks{};
  classify32(p, 0, m);
  classify32(p + 32, 32, m);
}

void classifySse2(const char* p, BlockMasks* m) {
  *m = BlockMasks{};
  classify16(p, 0, m);
  classify16(p + 16, 16, m);
  classify16(p + 32, 32, m);
  classify16(p + 48, 48, m);
}

void classifyWhole(VectorPath path, const char* p, BlockMasks* masks) {
  if (path == VectorPath::Avx2) {
    classifyAvx2(p, masks);
  } else if (path == VectorPath::Sse2) {
    classifySse2(p, masks);
  } else {
    classifyBlockPlain(p, kBlockBytes, masks);
  }
}

__attribute__((target("avx2"))) uint64_t startsAvx2(const char* p) {
  const __m256i lt = _mm256_set1_epi8('<');
  const uint64_t low = lanes(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), lt));
  const uint64_t high = lanes(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), lt));
  return low | high << 32;
}

uint64_t startsSse2(const char* p) {
  uint64_t lt = 0;
  for (unsigned i = 0; i < kBlockBytes; i += 16)
    lt |= lanes(is(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), '<')) << i;
  return lt;
}

uint64_t startsWhole(VectorPath path, const char* p) {
  if (path == VectorPath::Avx2) return startsAvx2(p);
  if (path == VectorPath::Sse2) return startsSse2(p);
  return classifyStartsPlain(p, kBlockBytes);
}

bool cpuHasAvx2() { return vectorCpuFlags().avx2; }

// Chosen before main, once, from the same answer the run searches take theirs from.
const VectorPath kBlockPath = startupVectorPath();

}  // namespace

bool blockPathRuns(VectorPath path) { return path != VectorPath::Avx2 || cpuHasAvx2(); }

VectorPath chosenBlockPath() { return kBlockPath; }

void classifyBlock(const char* p, size_t n, BlockMasks* masks) {
  if (kBlockPath == VectorPath::Avx2 && n >= kBlockBytes) {
    classifyAvx2(p, masks);
    return;
  }
  classifyBlockBy(kBlockPath, p, n, masks);
}

void classifyTagBlock(const char* p, size_t n, TagMasks* masks) {
  if (kBlockPath == VectorPath::Avx2 && n >= kBlockBytes) {
    tagAvx2(p, masks);
    return;
  }
  classifyTagBlockBy(kBlockPath, p, n, masks);
}

uint64_t classifyStarts(const char* p, size_t n) {
  if (kBlockPath == VectorPath::Avx2 && n >= kBlockBytes) return startsAvx2(p);
  return classifyStartsBy(kBlockPath, p, n);
}

#else  // one byte at a time everywhere else

namespace {
void classifyWhole(VectorPath, const char* p, BlockMasks* masks) { classifyBlockPlain(p, kBlockBytes, masks); }
uint64_t startsWhole(VectorPath, const char* p) { return classifyStartsPlain(p, kBlockBytes); }
void tagWhole(VectorPath, const char* p, TagMasks* masks) { classifyTagBlockPlain(p, kBlockBytes, masks); }
}  // namespace

bool blockPathRuns(VectorPath path) { return path == VectorPath::Plain; }

VectorPath chosenBlockPath() { return VectorPath::Plain; }

void classifyBlock(const char* p, size_t n, BlockMasks* masks) { classifyBlockPlain(p, n, masks); }

uint64_t classifyStarts(const char* p, size_t n) { return classifyStartsPlain(p, n); }

void classifyTagBlock(const char* p, size_t n, TagMasks* masks) { classifyTagBlockPlain(p, n, masks); }

#endif
