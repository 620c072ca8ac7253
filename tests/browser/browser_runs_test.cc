// The tokenizer's wide run searches against their plain loops: every byte value in every
// lane of short buffers, from every start, and buffers that end at an unreadable page.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "links/browser/browser_runs.h"
#include "links/markup/byte_runs.h"
#include "tests/support/readable_page.h"

namespace {

struct RunSearch {
  const char* name;
  const char* (*plain)(const char*, const char*);
  const char* (*by)(RunPath, const char*, const char*);
  const char* (*chosen)(const char*, const char*);  // what the tokenizer calls
};

const RunSearch kSearches[] = {
    {"tagNameEnd", tagNameEndPlain, tagNameEndBy, tagNameEnd},
    {"attributeNameEnd", attributeNameEndPlain, attributeNameEndBy, attributeNameEnd},
    {"unquotedValueEnd", unquotedValueEndPlain, unquotedValueEndBy, unquotedValueEnd},
    {"escapedScriptStop", escapedScriptStopPlain, escapedScriptStopBy, escapedScriptStop},
};

std::vector<RunPath> pathsOfThisCpu() {
  std::vector<RunPath> paths;
  for (RunPath path : {RunPath::Plain, RunPath::Sse2, RunPath::Avx2})
    if (cpuHasRunPath(path)) paths.push_back(path);
  return paths;
}

// Every path and the chosen search give the plain loop's answer from every start.
bool agree(const RunSearch& search, const char* begin, const char* end, const std::string& what) {
  for (const char* p = begin; p <= end; ++p) {
    const char* const expected = search.plain(p, end);
    for (RunPath path : pathsOfThisCpu()) {
      const char* const got = search.by(path, p, end);
      if (got != expected) {
        ADD_FAILURE() << search.name << " by path " << static_cast<int>(path) << " on " << what << " from "
                      << (p - begin) << ": " << (got - begin) << " instead of " << (expected - begin);
        return false;
      }
    }
    if (search.chosen(p, end) != expected) {
      ADD_FAILURE() << search.name << " as chosen on " << what << " from " << (p - begin);
      return false;
    }
  }
  return true;
}

// A byte that continues every run: none of the four stops at it.
constexpr char kFill = 'x';

TEST(BrowserRuns, EveryByteInEveryLaneAgreesWithThePlainLoop) {
  for (const RunSearch& search : kSearches) {
    for (size_t length : {1, 16, 17, 33, 48, 65}) {
      for (int c = 0; c < 256; ++c) {
        for (size_t at = 0; at < length; ++at) {
          std::vector<char> buffer(length, kFill);
          buffer[at] = static_cast<char>(c);
          if (!agree(search, buffer.data(), buffer.data() + length,
                     "byte " + std::to_string(c) + " at " + std::to_string(at) + " of " + std::to_string(length)))
            return;
        }
      }
    }
  }
}

// A run that goes on to the end of a readable page reads nothing past it.
TEST(BrowserRuns, ReadNothingPastTheEnd) {
  const ReadablePage readable;
  ASSERT_TRUE(readable.ok());
  char* const end = readable.end();
  std::memset(readable.start(), kFill, readable.size());
  for (const RunSearch& search : kSearches) {
    for (size_t length = 0; length <= 80; ++length) {
      for (RunPath path : pathsOfThisCpu()) EXPECT_EQ(search.by(path, end - length, end), end) << search.name;
      EXPECT_EQ(search.chosen(end - length, end), end) << search.name;
    }
  }
}

// A value the window goes on after: the load may reach past the value's end, never past
// what may be read, and a stop byte past the end is none. Every length up to two loads,
// every byte at every place inside and just past the value, with stops in the bytes after
// it, the readable bytes ending at an unreadable page.
TEST(BrowserRuns, ValueSearchWithinTheWindowIgnoresWhatFollowsTheValue) {
  const ReadablePage readable;
  ASSERT_TRUE(readable.ok());
  char* const readableEnd = readable.end();
  for (size_t after : {0, 1, 5, 16, 40}) {  // readable bytes past the value
    for (size_t length = 0; length <= 65; ++length) {
      char* const p = readableEnd - after - length;
      char* const end = p + length;
      for (int c = 0; c < 256; ++c) {
        for (size_t at = 0; at < length + (after ? 1 : 0); ++at) {
          std::memset(p, kFill, length);
          std::memset(end, '&', after);  // stops that lie past the value
          p[at] = static_cast<char>(c);
          const char* const expected = valueDecodingStopPlain(p, end);
          for (RunPath path : pathsOfThisCpu())
            ASSERT_EQ(valueDecodingStopWithinBy(path, p, end, readableEnd), expected)
                << "path " << static_cast<int>(path) << ", " << length << " bytes, byte " << c << " at " << at
                << ", " << after << " after";
          ASSERT_EQ(valueDecodingStopWithin(p, end, readableEnd), expected) << length << " bytes as chosen";
        }
      }
    }
  }
}

// A short tag name in one load: the plain twin against the name as written (its stop, a NUL
// first, lower case), and every path against the twin, for every byte in every lane among
// name bytes of both cases, at the end of a readable page.
TEST(BrowserRuns, ShortTagNamesAgreeWithThePlainReading) {
  const ReadablePage readable;
  ASSERT_TRUE(readable.ok());
  char* const end = readable.end();
  for (size_t length : {0, 1, 15, 16, 17, 24}) {
    char* const p = end - length;
    for (int c = 0; c < 256; ++c) {
      for (size_t at = 0; at < (length < 17 ? length : 17); ++at) {
        for (size_t i = 0; i < length; ++i) p[i] = "aBcDeFgHiJkLmNoPqRsTuVwXyZ0-_9"[i % 30];
        p[at] = static_cast<char>(c);
        // What the name is, byte by byte.
        size_t want = kNoShortName;
        std::string lowered;
        if (length >= 16) {
          for (size_t i = 0; i < 16; ++i) {
            const unsigned char b = static_cast<unsigned char>(p[i]);
            if (b == 0) break;
            if (b == ' ' || b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == '/' || b == '>') {
              want = i;
              break;
            }
            lowered += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
          }
        }
        char out[16];
        ASSERT_EQ(shortTagNamePlain(p, end, out), want) << "plain, byte " << c << " at " << at << " of " << length;
        if (want != kNoShortName) {
          ASSERT_EQ(std::string(out, want), lowered) << "plain, byte " << c << " at " << at;
        }
        for (RunPath path : pathsOfThisCpu()) {
          char got[16];
          ASSERT_EQ(shortTagNameBy(path, p, end, got), want) << "path " << static_cast<int>(path) << ", byte " << c;
          if (want != kNoShortName) {
            ASSERT_EQ(std::string(got, want), lowered) << "path " << static_cast<int>(path);
          }
        }
        char chosen[16];
        ASSERT_EQ(shortTagName(p, end, chosen), want) << "as chosen, byte " << c << " at " << at;
      }
    }
  }
}

// One choice for both readers: the CPU's flags and QV_NO_SIMD as this process was started.
// The suite runs this once more under QV_NO_SIMD=1 (tests/browser/CMakeLists.txt), where
// -b's searches must take the plain loops as the default scanner's do.
TEST(RunPathChoice, BothReadersTakeThePathChosenOnce) {
  const bool plainAsked = plainRunsAsked(std::getenv("QV_NO_SIMD"));
  const RunPath want = chooseRunPath(vectorCpuFlags(), plainAsked);
  EXPECT_EQ(static_cast<int>(chosenRunPath()), static_cast<int>(want));
  EXPECT_EQ(static_cast<int>(browserRunPath()), static_cast<int>(want));
  if (plainAsked) {
    EXPECT_EQ(static_cast<int>(browserRunPath()), static_cast<int>(RunPath::Plain));
  }
  EXPECT_TRUE(cpuHasRunPath(want));
}

}  // namespace
