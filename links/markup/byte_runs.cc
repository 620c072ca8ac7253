#include "links/markup/byte_runs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "links/markup/byte_class.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define QV_HAVE_WIDE_RUNS 1  // SSE2 is part of x86-64; AVX2 is looked up at run time
#endif

const char* skipSpaceRunPlain(const char* p, const char* end) {
  while (p < end && hasClass(*p, SpaceByte)) ++p;
  return p;
}

const char* skipNameRunPlain(const char* p, const char* end) {
  while (p < end && hasClass(*p, NameByte)) ++p;
  return p;
}

const char* findUnquotedValueEndPlain(const char* p, const char* end) {
  while (p < end && !hasClass(*p, ValueEndByte)) ++p;
  return p;
}

#ifdef QV_HAVE_WIDE_RUNS
namespace {

// Each class gives the lanes whose byte ends its run, as a bit mask of a 16- or a
// 32-byte load. The byte compares are signed: bytes from 0x80 on are below every bound.
#define QV_SSE2 __attribute__((always_inline)) static inline
#define QV_AVX2 __attribute__((target("avx2"), always_inline)) static inline

struct SpaceRun {
  static const char* plain(const char* p, const char* end) { return skipSpaceRunPlain(p, end); }
  static bool continues(char c) { return hasClass(c, SpaceByte); }
  QV_SSE2 __m128i spaces(__m128i c) {
    const __m128i control =
        _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(0x08)), _mm_cmpgt_epi8(_mm_set1_epi8(0x0E), c));
    return _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), control);
  }
  QV_AVX2 __m256i spaces(__m256i c) {
    const __m256i control =
        _mm256_and_si256(_mm256_cmpgt_epi8(c, _mm256_set1_epi8(0x08)), _mm256_cmpgt_epi8(_mm256_set1_epi8(0x0E), c));
    return _mm256_or_si256(_mm256_cmpeq_epi8(c, _mm256_set1_epi8(' ')), control);
  }
  QV_SSE2 unsigned stops(__m128i c) { return static_cast<unsigned>(_mm_movemask_epi8(spaces(c))) ^ 0xFFFFu; }
  QV_AVX2 unsigned stops(__m256i c) { return ~static_cast<unsigned>(_mm256_movemask_epi8(spaces(c))); }
};

struct NameRun {
  static const char* plain(const char* p, const char* end) { return skipNameRunPlain(p, end); }
  static bool continues(char c) { return hasClass(c, NameByte); }
  QV_SSE2 unsigned stops(__m128i c) {
    const __m128i outside =
        _mm_or_si128(_mm_cmpgt_epi8(_mm_set1_epi8(0x21), c), _mm_cmpeq_epi8(c, _mm_set1_epi8(0x7F)));
    const __m128i marks =
        _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('/')),
                     _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('=')), _mm_cmpeq_epi8(c, _mm_set1_epi8('>'))));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(outside, marks)));
  }
  QV_AVX2 unsigned stops(__m256i c) {
    const __m256i outside =
        _mm256_or_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(0x21), c), _mm256_cmpeq_epi8(c, _mm256_set1_epi8(0x7F)));
    const __m256i marks = _mm256_or_si256(
        _mm256_cmpeq_epi8(c, _mm256_set1_epi8('/')),
        _mm256_or_si256(_mm256_cmpeq_epi8(c, _mm256_set1_epi8('=')), _mm256_cmpeq_epi8(c, _mm256_set1_epi8('>'))));
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(outside, marks)));
  }
};

struct UnquotedValueRun {
  static const char* plain(const char* p, const char* end) { return findUnquotedValueEndPlain(p, end); }
  static bool continues(char c) { return !hasClass(c, ValueEndByte); }
  QV_SSE2 unsigned stops(__m128i c) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(SpaceRun::spaces(c), _mm_cmpeq_epi8(c, _mm_set1_epi8('>')))));
  }
  QV_AVX2 unsigned stops(__m256i c) {
    return static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_or_si256(SpaceRun::spaces(c), _mm256_cmpeq_epi8(c, _mm256_set1_epi8('>')))));
  }
};

template <class Run>
QV_SSE2 unsigned stops16(const char* p) {
  return Run::stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// From p on, 16 bytes a time; every byte of [known, p) is known to continue the run.
// The last bytes, fewer than 16, are read by one load that ends at end, if the run's
// known bytes reach back far enough for it to start at or after `known`; else one by one.
template <class Run>
const char* runEnd16(const char* known, const char* p, const char* end) {
  for (; end - p >= 16; p += 16) {
    const unsigned stops = stops16<Run>(p);
    if (stops) return p + __builtin_ctz(stops);
  }
  if (p == end) return p;
  if (end - known < 16) return Run::plain(p, end);
  const char* const last = end - 16;
  const unsigned stops = stops16<Run>(last);
  return stops ? last + __builtin_ctz(stops) : end;
}

template <class Run>
__attribute__((target("avx2"))) const char* runEnd32(const char* known, const char* p, const char* end) {
  for (; end - p >= 32; p += 32) {
    const unsigned stops = Run::stops(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    if (stops) return p + __builtin_ctz(stops);
  }
  return runEnd16<Run>(known, p, end);
}

bool cpuHasAvx2() { return vectorCpuFlags().avx2; }

// The choice made once, before main, as the searches read it.
struct ActiveRuns {
  RunPath path;
  ptrdiff_t shortestWide;  // a run with fewer bytes left takes the plain loop: all of them when plain
};

ActiveRuns chooseActiveRuns() {
  const RunPath path = startupVectorPath();
  return ActiveRuns{path, path == RunPath::Plain ? PTRDIFF_MAX : 16};
}

const ActiveRuns kActiveRuns = chooseActiveRuns();

template <class Run>
const char* runEndBy(RunPath path, const char* p, const char* end) {
  switch (path) {
    case RunPath::Plain:
      return Run::plain(p, end);
    case RunPath::Sse2:
      return runEnd16<Run>(p, p, end);
    case RunPath::Avx2:
      return runEnd32<Run>(p, p, end);
  }
  return Run::plain(p, end);
}

// A run that fills its first 16 bytes: 32 bytes a time where the CPU has AVX2.
template <class Run>
__attribute__((noinline)) const char* runEndLong(const char* p, const char* end) {
  if (kActiveRuns.path == RunPath::Avx2) return runEnd32<Run>(p, p + 16, end);
  return runEnd16<Run>(p, p + 16, end);
}

// Near the end of the document, where no 16 bytes are left; or everywhere, under QV_NO_SIMD=1.
template <class Run>
__attribute__((noinline)) const char* runEndNearEnd(const char* p, const char* end) {
  return Run::plain(p, end);
}

// A run's first 16 bytes take one SSE2 load, after kPlainFirst bytes looked at plainly
// for a class whose runs are mostly shorter. Only a run that fills the load reads the path
// (a load and a test, not an indirect call) and may go on 32 bytes a time. The plain path
// costs no test of its own: its shortest wide run is longer than any document.
template <class Run, int kPlainFirst>
inline const char* runEnd(const char* p, const char* end) {
  for (int i = 0; i < kPlainFirst; ++i, ++p)
    if (p == end || !Run::continues(*p)) return p;
  if (end - p < kActiveRuns.shortestWide) return runEndNearEnd<Run>(p, end);
  const unsigned stops = stops16<Run>(p);
  if (stops) return p + __builtin_ctz(stops);
  return runEndLong<Run>(p, end);
}

}  // namespace

bool cpuHasRunPath(RunPath path) { return path != RunPath::Avx2 || cpuHasAvx2(); }

RunPath chosenRunPath() { return kActiveRuns.path; }

const char* skipSpaceRun(const char* p, const char* end) { return runEnd<SpaceRun, 2>(p, end); }
// Names are mostly one to five bytes. There a byte loop whose exit the CPU predicts beats
// a wide load whose result the next step must wait for, so the scanner keeps the loop.
const char* skipNameRun(const char* p, const char* end) { return skipNameRunPlain(p, end); }
const char* findUnquotedValueEnd(const char* p, const char* end) { return runEnd<UnquotedValueRun, 0>(p, end); }

const char* skipSpaceRunBy(RunPath path, const char* p, const char* end) { return runEndBy<SpaceRun>(path, p, end); }
const char* skipNameRunBy(RunPath path, const char* p, const char* end) { return runEndBy<NameRun>(path, p, end); }
const char* findUnquotedValueEndBy(RunPath path, const char* p, const char* end) {
  return runEndBy<UnquotedValueRun>(path, p, end);
}

#else  // one byte at a time everywhere else

bool cpuHasRunPath(RunPath path) { return path == RunPath::Plain; }

RunPath chosenRunPath() { return RunPath::Plain; }

const char* skipSpaceRun(const char* p, const char* end) { return skipSpaceRunPlain(p, end); }
const char* skipNameRun(const char* p, const char* end) { return skipNameRunPlain(p, end); }
const char* findUnquotedValueEnd(const char* p, const char* end) { return findUnquotedValueEndPlain(p, end); }

const char* skipSpaceRunBy(RunPath, const char* p, const char* end) { return skipSpaceRunPlain(p, end); }
const char* skipNameRunBy(RunPath, const char* p, const char* end) { return skipNameRunPlain(p, end); }
const char* findUnquotedValueEndBy(RunPath, const char* p, const char* end) {
  return findUnquotedValueEndPlain(p, end);
}

#endif
