#include "links/browser/browser_runs.h"

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#define QV_BROWSER_WIDE 1  // SSE2 is part of x86-64; AVX2 is looked up once (links/structure/vector_path.h)
#endif

namespace {

inline bool endsTagName(char c) { return kTokenBytes.bits[static_cast<unsigned char>(c)] & EndsTagName; }
inline bool endsAttributeName(char c) { return kTokenBytes.bits[static_cast<unsigned char>(c)] & EndsAttributeName; }
inline bool endsUnquotedValue(char c) { return kTokenBytes.bits[static_cast<unsigned char>(c)] & EndsUnquotedValue; }
inline bool stopsEscapedScript(char c) { return c == '-' || c == '<'; }
inline bool stopsValueCopy(char c) { return c == '&' || c == '\0' || c == '\r'; }

}  // namespace

const char* tagNameEndPlain(const char* p, const char* end) {
  while (p < end && !endsTagName(*p)) ++p;
  return p;
}

const char* attributeNameEndPlain(const char* p, const char* end) {
  while (p < end && !endsAttributeName(*p)) ++p;
  return p;
}

const char* unquotedValueEndPlain(const char* p, const char* end) {
  while (p < end && !endsUnquotedValue(*p)) ++p;
  return p;
}

const char* escapedScriptStopPlain(const char* p, const char* end) {
  while (p < end && !stopsEscapedScript(*p)) ++p;
  return p;
}

const char* valueDecodingStopPlain(const char* p, const char* end) {
  while (p < end && !stopsValueCopy(*p)) ++p;
  return p;
}

size_t shortTagNamePlain(const char* p, const char* end, char* out) {
  if (end - p < 16) return kNoShortName;
  for (size_t i = 0; i < 16; ++i) {
    const char c = p[i];
    if (c == '\0') return kNoShortName;
    if (endsTagName(c)) return i;
    out[i] = kLowerAscii.of[static_cast<unsigned char>(c)];
  }
  return kNoShortName;
}

#ifdef QV_BROWSER_WIDE
namespace {

#define QV_SSE2 __attribute__((always_inline)) static inline
#define QV_AVX2 __attribute__((target("avx2"), always_inline)) static inline

// The lanes holding one of the stop bytes, as a mask of a 16- or 32-byte load.
QV_SSE2 __m128i eq(__m128i c, char b) { return _mm_cmpeq_epi8(c, _mm_set1_epi8(b)); }
QV_AVX2 __m256i eq(__m256i c, char b) { return _mm256_cmpeq_epi8(c, _mm256_set1_epi8(b)); }
QV_SSE2 __m128i either(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
QV_AVX2 __m256i either(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
QV_SSE2 unsigned maskOf(__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); }
QV_AVX2 unsigned maskOf(__m256i m) { return static_cast<unsigned>(_mm256_movemask_epi8(m)); }

// asciiWhitespace (links/common/byte_classes.h), a vector at a time.
QV_SSE2 __m128i spaces(__m128i c) {
  return either(either(eq(c, ' '), eq(c, '\n')), either(either(eq(c, '\t'), eq(c, '\f')), eq(c, '\r')));
}
QV_AVX2 __m256i spaces(__m256i c) {
  return either(either(eq(c, ' '), eq(c, '\n')), either(either(eq(c, '\t'), eq(c, '\f')), eq(c, '\r')));
}

// One body for both widths: the helpers above are overloaded on the vector type, and each
// width's copy carries its own target, so that the AVX2 one inlines only into AVX2 code.
#define QV_STOPS(BODY)                              \
  QV_SSE2 __m128i stops(__m128i c) { return BODY; } \
  QV_AVX2 __m256i stops(__m256i c) { return BODY; }

struct TagNameRun {
  static const char* plain(const char* p, const char* end) { return tagNameEndPlain(p, end); }
  QV_STOPS(either(spaces(c), either(eq(c, '/'), eq(c, '>'))))
};

struct AttributeNameRun {
  static const char* plain(const char* p, const char* end) { return attributeNameEndPlain(p, end); }
  QV_STOPS(either(either(spaces(c), eq(c, '=')), either(eq(c, '/'), eq(c, '>'))))
};

struct UnquotedValueRun {
  static const char* plain(const char* p, const char* end) { return unquotedValueEndPlain(p, end); }
  QV_STOPS(either(spaces(c), eq(c, '>')))
};

struct EscapedScriptRun {
  static const char* plain(const char* p, const char* end) { return escapedScriptStopPlain(p, end); }
  QV_STOPS(either(eq(c, '-'), eq(c, '<')))
};

struct ValueDecodingRun {
  static const char* plain(const char* p, const char* end) { return valueDecodingStopPlain(p, end); }
  QV_STOPS(either(eq(c, '&'), either(eq(c, '\0'), eq(c, '\r'))))
};

// From p on, 16 bytes a time; no byte of [start, p) ends the run. The last bytes, fewer
// than 16, take one load that ends at end when the run began 16 bytes before it, else one
// byte at a time.
template <class Run>
const char* runEnd16(const char* start, const char* p, const char* end) {
  for (; end - p >= 16; p += 16) {
    const unsigned m = maskOf(Run::stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    if (m) return p + __builtin_ctz(m);
  }
  if (p == end) return p;
  if (end - start < 16) return Run::plain(p, end);
  const char* const last = end - 16;
  const unsigned m = maskOf(Run::stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last))));
  return m ? last + __builtin_ctz(m) : end;
}

// The AVX2 instances of the templates above are only inlined into this function.
template <class Run>
__attribute__((target("avx2"))) const char* runEnd32(const char* start, const char* p, const char* end) {
  for (; end - p >= 32; p += 32) {
    const unsigned m = maskOf(Run::stops(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
    if (m) return p + __builtin_ctz(m);
  }
  return runEnd16<Run>(start, p, end);
}

// Read once before main, like the default scanner's choice and from the same function.
const VectorPath kPath = startupVectorPath();

template <class Run>
const char* runEndBy(VectorPath path, const char* p, const char* end) {
  switch (path) {
    case VectorPath::Plain:
      return Run::plain(p, end);
    case VectorPath::Sse2:
      return runEnd16<Run>(p, p, end);
    case VectorPath::Avx2:
      return runEnd32<Run>(p, p, end);
  }
  return Run::plain(p, end);
}

// Names are mostly a few bytes: the first 8 are looked at plainly, as a predicted byte
// loop beats a wide load whose mask the next step must wait for; a longer run goes wide.
template <class Run, int kPlainFirst>
inline const char* runEnd(const char* p, const char* end) {
  const char* const plainEnd = end - p > kPlainFirst ? p + kPlainFirst : end;
  const char* q = Run::plain(p, plainEnd);
  if (q < plainEnd || q == end) return q;
  switch (kPath) {
    case VectorPath::Avx2:
      return runEnd32<Run>(p, q, end);
    case VectorPath::Sse2:
      return runEnd16<Run>(p, q, end);
    case VectorPath::Plain:
      break;
  }
  return Run::plain(q, end);
}

// A run of at most one load's bytes, the load allowed to reach past its end (not past
// readable): the stops past the end masked off.
template <class Run>
const char* shortRunEnd16(const char* p, const char* end, const char* readable) {
  const size_t n = static_cast<size_t>(end - p);
  if (n > 16 || readable - p < 16) return runEnd16<Run>(p, p, end);
  const unsigned m = maskOf(Run::stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))) & ((1u << n) - 1);
  return m ? p + __builtin_ctz(m) : end;
}

template <class Run>
__attribute__((target("avx2"))) const char* shortRunEnd32(const char* p, const char* end, const char* readable) {
  const size_t n = static_cast<size_t>(end - p);
  if (n > 32 || readable - p < 32) return runEnd32<Run>(p, p, end);
  const uint64_t keep = (uint64_t{1} << n) - 1;
  const uint64_t m = maskOf(Run::stops(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)))) & keep;
  return m ? p + __builtin_ctzll(m) : end;
}

template <class Run>
const char* shortRunEndBy(VectorPath path, const char* p, const char* end, const char* readable) {
  switch (path) {
    case VectorPath::Avx2:
      return shortRunEnd32<Run>(p, end, readable);
    case VectorPath::Sse2:
      return shortRunEnd16<Run>(p, end, readable);
    case VectorPath::Plain:
      break;
  }
  return Run::plain(p, end);
}

// Stops and NUL found together; the letters A to Z lifted by 0x20 (signed compares: bytes
// from 0x80 on are below 'A'), the whole load stored.
size_t shortTagNameWide(const char* p, const char* end, char* out) {
  if (end - p < 16) return kNoShortName;
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const unsigned stops = maskOf(TagNameRun::stops(c));
  const unsigned nul = maskOf(_mm_cmpeq_epi8(c, _mm_setzero_si128()));
  const unsigned first = (stops | nul) & -(stops | nul);  // the lowest set bit, or 0
  if (!(stops & first)) return kNoShortName;
  const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('A' - 1)), _mm_cmpgt_epi8(_mm_set1_epi8('Z' + 1), c));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi8(c, _mm_and_si128(upper, _mm_set1_epi8(0x20))));
  return static_cast<size_t>(__builtin_ctz(first));
}

}  // namespace

VectorPath browserRunPath() { return kPath; }

size_t shortTagName(const char* p, const char* end, char* out) {
  return kPath == VectorPath::Plain ? shortTagNamePlain(p, end, out) : shortTagNameWide(p, end, out);
}

size_t shortTagNameBy(VectorPath path, const char* p, const char* end, char* out) {
  return path == VectorPath::Plain ? shortTagNamePlain(p, end, out) : shortTagNameWide(p, end, out);
}

const char* valueDecodingStopWithin(const char* p, const char* end, const char* readable) {
  return shortRunEndBy<ValueDecodingRun>(kPath, p, end, readable);
}

const char* valueDecodingStopWithinBy(VectorPath path, const char* p, const char* end, const char* readable) {
  return shortRunEndBy<ValueDecodingRun>(path, p, end, readable);
}

const char* tagNameEnd(const char* p, const char* end) { return runEnd<TagNameRun, 8>(p, end); }
const char* attributeNameEnd(const char* p, const char* end) { return runEnd<AttributeNameRun, 8>(p, end); }
const char* unquotedValueEnd(const char* p, const char* end) { return runEnd<UnquotedValueRun, 8>(p, end); }
const char* escapedScriptStop(const char* p, const char* end) { return runEnd<EscapedScriptRun, 0>(p, end); }

const char* tagNameEndBy(VectorPath path, const char* p, const char* end) { return runEndBy<TagNameRun>(path, p, end); }
const char* attributeNameEndBy(VectorPath path, const char* p, const char* end) {
  return runEndBy<AttributeNameRun>(path, p, end);
}
const char* unquotedValueEndBy(VectorPath path, const char* p, const char* end) {
  return runEndBy<UnquotedValueRun>(path, p, end);
}
const char* escapedScriptStopBy(VectorPath path, const char* p, const char* end) {
  return runEndBy<EscapedScriptRun>(path, p, end);
}

#else  // one byte at a time everywhere else

VectorPath browserRunPath() { return VectorPath::Plain; }
size_t shortTagName(const char* p, const char* end, char* out) { return shortTagNamePlain(p, end, out); }
size_t shortTagNameBy(VectorPath, const char* p, const char* end, char* out) { return shortTagNamePlain(p, end, out); }
const char* tagNameEnd(const char* p, const char* end) { return tagNameEndPlain(p, end); }
const char* attributeNameEnd(const char* p, const char* end) { return attributeNameEndPlain(p, end); }
const char* unquotedValueEnd(const char* p, const char* end) { return unquotedValueEndPlain(p, end); }
const char* escapedScriptStop(const char* p, const char* end) { return escapedScriptStopPlain(p, end); }
const char* valueDecodingStopWithin(const char* p, const char* end, const char*) { return valueDecodingStopPlain(p, end); }
const char* valueDecodingStopWithinBy(VectorPath, const char* p, const char* end, const char*) {
  return valueDecodingStopPlain(p, end);
}
const char* tagNameEndBy(VectorPath, const char* p, const char* end) { return tagNameEndPlain(p, end); }
const char* attributeNameEndBy(VectorPath, const char* p, const char* end) { return attributeNameEndPlain(p, end); }
const char* unquotedValueEndBy(VectorPath, const char* p, const char* end) { return unquotedValueEndPlain(p, end); }
const char* escapedScriptStopBy(VectorPath, const char* p, const char* end) { return escapedScriptStopPlain(p, end); }

#endif
