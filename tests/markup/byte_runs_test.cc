// The wide run searches against their plain loops: every byte value at every lane, every
// start and end of short buffers, and buffers that end or begin at an unreadable page.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "links/markup/byte_runs.h"

namespace {

struct RunSearch {
  const char* name;
  const char* (*plain)(const char*, const char*);
  const char* (*by)(RunPath, const char*, const char*);
  const char* (*chosen)(const char*, const char*);  // what the scanner calls
};

const RunSearch kSearches[] = {
    {"skipSpaceRun", skipSpaceRunPlain, skipSpaceRunBy, skipSpaceRun},
    {"skipNameRun", skipNameRunPlain, skipNameRunBy, skipNameRun},
    {"findUnquotedValueEnd", findUnquotedValueEndPlain, findUnquotedValueEndBy, findUnquotedValueEnd},
};

std::vector<RunPath> pathsOfThisCpu() {
  std::vector<RunPath> paths;
  for (RunPath path : {RunPath::Plain, RunPath::Sse2, RunPath::Avx2})
    if (cpuHasRunPath(path)) paths.push_back(path);
  return paths;
}

const char* pathName(RunPath path) {
  switch (path) {
    case RunPath::Plain:
      return "plain";
    case RunPath::Sse2:
      return "SSE2";
    case RunPath::Avx2:
      return "AVX2";
  }
  return "?";
}

// The bytes that continue a run, as the plain loop says.
std::string runBytes(const RunSearch& search) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    if (search.plain(&byte, &byte + 1) == &byte + 1) bytes += byte;
  }
  return bytes;
}

// A byte that ends the run: a space, or for a run of white space a letter.
char stopByte(const RunSearch& search) {
  const char space = ' ';
  return search.plain(&space, &space + 1) == &space ? ' ' : 'x';
}

// Every path and the chosen search give the plain loop's answer from every start in
// [begin, end); the first failure is reported and stops the caller.
bool agreeFromEveryStart(const RunSearch& search, const std::vector<RunPath>& paths, const char* begin, const char* end,
                         const std::string& what) {
  for (const char* p = begin; p <= end; ++p) {
    const char* const expected = search.plain(p, end);
    for (RunPath path : paths) {
      const char* const got = search.by(path, p, end);
      if (got != expected) {
        ADD_FAILURE() << search.name << " by " << pathName(path) << " on " << what << " from " << (p - begin) << ": "
                      << (got - begin) << " instead of " << (expected - begin);
        return false;
      }
    }
    const char* const chosen = search.chosen(p, end);
    if (chosen != expected) {
      ADD_FAILURE() << search.name << " on " << what << " from " << (p - begin) << ": " << (chosen - begin)
                    << " instead of " << (expected - begin);
      return false;
    }
  }
  return true;
}

// Buffers of every length up to 50 bytes (a 32-byte step and every tail after it), made
// of the run's own bytes, with any one of the 256 byte values at any one position; each
// allocated to its exact size, so that a sanitized build sees a read past the end.
TEST(ByteRuns, EveryByteAtEveryPositionAgreesWithThePlainLoop) {
  const std::vector<RunPath> paths = pathsOfThisCpu();
  std::string names;  // on a CPU without AVX2, that path goes untested: the output says which ran
  for (RunPath path : paths) names += std::string(names.empty() ? "" : " ") + pathName(path);
  RecordProperty("paths", names);
  for (const RunSearch& search : kSearches) {
    const std::string run = runBytes(search);
    ASSERT_FALSE(run.empty()) << search.name;
    for (size_t length = 0; length <= 50; ++length) {
      std::unique_ptr<char[]> buffer(new char[length == 0 ? 1 : length]);
      char* const begin = buffer.get();
      for (int b = 0; b < 256; ++b) {
        for (size_t at = 0; at <= length; ++at) {  // at == length: no other byte
          for (size_t i = 0; i < length; ++i) begin[i] = run[(i * 37 + static_cast<size_t>(b)) % run.size()];
          if (at < length) begin[at] = static_cast<char>(b);
          const std::string what =
              std::to_string(length) + " bytes, byte " + std::to_string(b) + " at " + std::to_string(at);
          if (!agreeFromEveryStart(search, paths, begin, begin + length, what)) return;
        }
      }
    }
  }
}

// Long runs: several wide steps, then the end of the run at every offset of the last ones.
TEST(ByteRuns, LongRunsAgreeWithThePlainLoop) {
  const std::vector<RunPath> paths = pathsOfThisCpu();
  for (const RunSearch& search : kSearches) {
    const std::string run = runBytes(search);
    const char stop = stopByte(search);
    for (size_t length : {64u, 65u, 95u, 96u, 127u, 128u, 129u, 200u, 257u}) {
      std::unique_ptr<char[]> buffer(new char[length]);
      char* const begin = buffer.get();
      for (size_t at = length > 70 ? length - 70 : 0; at <= length; ++at) {
        for (size_t i = 0; i < length; ++i) begin[i] = run[(i * 11) % run.size()];
        if (at < length) begin[at] = stop;
        if (!agreeFromEveryStart(search, paths, begin, begin + length,
                                 std::to_string(length) + " bytes, end of run at " + std::to_string(at)))
          return;
      }
    }
  }
}

// A buffer that ends where an unreadable page begins, and one that begins where one
// ends: a wide load that reached past either edge would end the test with a fault.
TEST(ByteRuns, NoReadOutsideTheBufferAtAPageEdge) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* const mapping = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  char* const first = static_cast<char*>(mapping);
  char* const readable = first + page;
  ASSERT_EQ(mprotect(first, page, PROT_NONE), 0);
  ASSERT_EQ(mprotect(readable + page, page, PROT_NONE), 0);

  const std::vector<RunPath> paths = pathsOfThisCpu();
  for (const RunSearch& search : kSearches) {
    const std::string run = runBytes(search);
    const char stop = stopByte(search);
    for (size_t length = 0; length <= 100; ++length) {
      for (int stopLast = 0; stopLast < 2; ++stopLast) {
        for (char* begin : {readable + page - length, readable}) {
          for (size_t i = 0; i < length; ++i) begin[i] = run[(i * 7) % run.size()];
          if (stopLast && length > 0) begin[length - 1] = stop;
          const std::string what = std::to_string(length) + " bytes " + (begin == readable ? "after" : "before") +
                                   " a page that cannot be read";
          if (!agreeFromEveryStart(search, paths, begin, begin + length, what)) {
            munmap(mapping, 3 * page);
            return;
          }
        }
      }
    }
  }
  munmap(mapping, 3 * page);
}

// The choice of path from the CPU's flags: AVX2 only where the CPU has it, and the plain
// loops everywhere under QV_NO_SIMD=1, whatever the CPU has.
TEST(RunPathChoice, TakesOnlyWhatTheCpuHas) {
  const struct {
    RunCpuFlags cpu;
    bool plainOnly;
    RunPath want;
  } rows[] = {
      {{false, false}, false, RunPath::Plain}, {{true, false}, false, RunPath::Sse2},
      {{true, true}, false, RunPath::Avx2},    {{false, true}, false, RunPath::Plain},
      {{false, false}, true, RunPath::Plain},  {{true, false}, true, RunPath::Plain},
      {{true, true}, true, RunPath::Plain},    {{false, true}, true, RunPath::Plain},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(pathName(chooseRunPath(row.cpu, row.plainOnly)), std::string(pathName(row.want)))
        << "sse2 " << row.cpu.sse2 << ", avx2 " << row.cpu.avx2 << ", plain asked " << row.plainOnly;
  }
  EXPECT_TRUE(plainRunsAsked("1"));
  for (const char* other : {"", "0", "11", "yes", " 1"}) EXPECT_FALSE(plainRunsAsked(other)) << other;
  EXPECT_FALSE(plainRunsAsked(nullptr));
  // This process's path: this CPU's flags, and the variable as the suite was run.
  const RunPath mine = chooseRunPath(RunCpuFlags{cpuHasRunPath(RunPath::Sse2), cpuHasRunPath(RunPath::Avx2)},
                                     plainRunsAsked(std::getenv("QV_NO_SIMD")));
  EXPECT_EQ(pathName(chosenRunPath()), std::string(pathName(mine)));
}

}  // namespace
