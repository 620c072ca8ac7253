// Plain hex in-process: xxd's reading as measured, the vectorised blocks of every path this
// CPU runs against the plain loop, any cutting into reads, and where strict reading stops.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/unhex/apr_scratch.h"
#include "tests/unhex/case_name.h"
#include "tests/unhex/runnable_paths.h"
#include "unhex/digit_blocks.h"
#include "unhex/plain_cursor.h"
#include "unhex/strict_check.h"

namespace {

using namespace std::string_literals;

const auto* asBytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// The text cut into the given pieces, decoded by one of the two readings.
std::string decodePieces(const std::vector<std::string>& pieces, bool byByte, apr_size_t startFill = 0) {
  TestPool pool;
  Capture capture;
  startCapture(capture, pool.pool);
  capture.out.held = startFill;
  PlainCursor cursor = kPlainStart;
  for (const std::string& piece : pieces) {
    const unsigned char* text = asBytes(piece);
    const apr_status_t status = byByte ? decodePlainHexByByte(cursor, text, text + piece.size(), capture.out)
                                       : decodePlainHex(cursor, text, text + piece.size(), capture.out);
    EXPECT_EQ(status, APR_SUCCESS);
    EXPECT_LT(capture.out.held, kOutputBlockSize);
  }
  EXPECT_EQ(finishOutput(capture.out), APR_SUCCESS);
  return writtenSoFar(capture).substr(startFill);
}

struct PlainCase {
  const char* name;
  std::string text;
  std::string bytes;  // what xxd -r -p gives, measured
};

inline void PrintTo(const PlainCase& row, std::ostream* os) { *os << row.name; }

// xxd -r -p on each text, as it behaves; the program tests run xxd itself on many more.
std::vector<PlainCase> plainCases() {
  return {
      {"Pairs", "4142", "AB"},
      {"OddDigitAtTheEndIsDropped", "414", "A"},
      {"OneDigit", "4", ""},
      {"SpaceInsideAPair", "4 1", "A"},
      {"LineEndInsideAPair", "4\n1", "A"},
      {"TabsAndCarriageReturns", "41\t42\r\n43\r\n", "ABC"},
      {"UpperCase", "DEADbeef", "\xde\xad\xbe\xef"},
      {"OdLayout", " 41 42 43\n 44\n", "ABCD"},
      {"LeadingOthersPassedOver", "zz4142", "AB"},
      {"PrefixPassedOver", "0x41", "A"},
      {"OtherDropsTheWaitingDigit", "4z142", "\x14"},
      {"OneOtherBetweenPairs", "41z42", "AB"},
      {"TwoOthersAfterAPairSkipTheLine", "41zz42\n43", "AC"},
      {"ThreeOthersSkipTheLine", "4142zzz43\n44", "ABD"},
      {"VerticalTabIsAnOther", "4\v1", ""},
      {"FormFeedIsAnOther", "41\f42", "AB"},
      {"NulIsAnOther",
       "41\0"
       "42"s,
       "AB"},
      {"SkippedLineThenLeadingOthers", "41zz\nzz42", "AB"},
      {"OthersAroundAWaitingDigit", "4zz142", "\x14"},
      {"Empty", "", ""},
      {"OnlyWhiteSpace", " \n\t\r", ""},
  };
}

class PlainReading : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainReading, IsXxds) {
  EXPECT_EQ(decodePieces({GetParam().text}, true), GetParam().bytes);
  EXPECT_EQ(decodePieces({GetParam().text}, false), GetParam().bytes);
}

TEST_P(PlainReading, DoesNotDependOnTheReads) {
  const std::string& text = GetParam().text;
  for (size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(decodePieces({text.substr(0, cut), text.substr(cut)}, false), GetParam().bytes) << "cut at " << cut;
  std::vector<std::string> single;
  for (char c : text) single.emplace_back(1, c);
  EXPECT_EQ(decodePieces(single, false), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Texts, PlainReading, testing::ValuesIn(plainCases()), CaseName());

const std::string kDigits = "0123456789abcdefABCDEF";

// The vectorised digit loops this CPU runs, each checked whichever the process took.
std::vector<NamedPaths> digitPaths() {
  std::vector<NamedPaths> paths;
  for (const NamedPaths& named : runnablePaths()) {
    bool seen = named.paths.digits == DigitPath::Plain;
    for (const NamedPaths& kept : paths) seen |= kept.paths.digits == named.paths.digits;
    if (!seen) paths.push_back(named);
  }
  return paths;
}

// The path's run and the plain loop's on the same blocks: the same stop, bytes and carry.
std::string runsDiffer(const NamedPaths& named, const std::string& text, apr_size_t blocks, int waiting) {
  std::vector<unsigned char> fast(8 * blocks, 0xAA), plain(8 * blocks, 0xAA);
  const DigitRun f = decodeDigitBlocksOn(named.paths.digits, asBytes(text), blocks, waiting, fast.data());
  const DigitRun p = decodeDigitBlocksPlain(asBytes(text), blocks, waiting, plain.data());
  fast.resize(f.produced);
  plain.resize(p.produced);
  if (f.consumed != p.consumed)
    return named.name + ": consumed " + std::to_string(f.consumed) + " not " + std::to_string(p.consumed);
  if (f.produced != p.produced)
    return named.name + ": produced " + std::to_string(f.produced) + " not " + std::to_string(p.produced);
  if (f.digit != p.digit)
    return named.name + ": left digit " + std::to_string(f.digit) + " not " + std::to_string(p.digit);
  if (f.sawDigit != p.sawDigit) return named.name + ": sawDigit differs";
  if (fast != plain) return named.name + ": the bytes differ";
  return "";
}
const std::string kSpaces = " \n\t\r";

// Every byte value at every place of three blocks of digits and white space, of five
// (where 64 bytes go at a time) and of seven (32 bytes a step, one block over), with and
// without a digit waiting: the vectorised blocks stop, pair and carry as the plain loop.
TEST(DigitBlocks, EveryByteAtEveryPlaceMatchesThePlainLoop) {
  for (const NamedPaths& named : digitPaths()) {
    std::mt19937 random(20261221);
    for (apr_size_t blocks : {3, 5, 7}) {
      for (int waiting : {-1, 0, 7, 15}) {
        for (size_t at = 0; at < 16 * blocks; ++at) {
          std::string text(16 * blocks, '0');
          const unsigned spaceEvery = blocks == 3 ? 4 : 1 + at % 31;
          for (char& c : text)
            c = random() % spaceEvery == 0 ? kSpaces[random() % 4] : kDigits[random() % kDigits.size()];
          for (int byte = 0; byte < 256; ++byte) {
            text[at] = static_cast<char>(byte);
            ASSERT_EQ(runsDiffer(named, text, blocks, waiting), "")
                << "byte " << byte << " at " << at << " of " << blocks << " blocks, waiting " << waiting;
          }
        }
      }
    }
  }
}

// One or two white-space bytes at every pair of places of four blocks of digits, and none:
// where 32 bytes a step close one gap and take in the waiting digit, and hand two on.
TEST(DigitBlocks, EveryPlaceOfOneOrTwoSpacesMatchesThePlainLoop) {
  std::mt19937 random(5);
  for (const NamedPaths& named : digitPaths()) {
    for (int waiting : {-1, 12}) {
      for (size_t first = 0; first <= 64; ++first) {
        for (size_t second = first; second <= 64; ++second) {
          std::string text(64, '0');
          for (char& c : text) c = kDigits[random() % kDigits.size()];
          if (first < 64) text[first] = kSpaces[random() % 4];
          if (second < 64) text[second] = kSpaces[random() % 4];
          ASSERT_EQ(runsDiffer(named, text, 4, waiting), "")
              << "spaces at " << first << " and " << second << ", waiting " << waiting;
        }
      }
    }
  }
}

// Pairs each followed by one white-space byte take a path of their own: every byte value
// at every place of two groups of sixteen units (one group of 32), from a unit's start and
// from inside one.
TEST(DigitBlocks, EveryByteInUnitsMatchesThePlainLoop) {
  for (const NamedPaths& named : digitPaths()) {
    std::mt19937 random(3);
    for (int shift : {0, 1, 2}) {
      for (int waiting : {-1, 9}) {
        std::string text;
        for (int i = 0; i < 40; ++i)
          text += std::string(1, kDigits[random() % kDigits.size()]) + kDigits[random() % kDigits.size()] +
                  kSpaces[random() % 4];
        text = text.substr(shift, 96);
        for (size_t at = 0; at < 96; ++at) {
          const char kept = text[at];
          for (int byte = 0; byte < 256; ++byte) {
            text[at] = static_cast<char>(byte);
            ASSERT_EQ(runsDiffer(named, text, 6, waiting), "")
                << "byte " << byte << " at " << at << " shift " << shift << " waiting " << waiting;
          }
          text[at] = kept;
        }
      }
    }
  }
}

// Units over many groups, with a few of them broken at random: the 96-byte steps stop and
// start again at every group.
TEST(DigitBlocks, LongUnitRunsWithBreaksMatchThePlainLoop) {
  std::mt19937 random(13);
  for (const NamedPaths& named : digitPaths()) {
    for (int round = 0; round < 400; ++round) {
      std::string text;
      while (text.size() < 16 * 40)
        text += std::string(1, kDigits[random() % kDigits.size()]) + kDigits[random() % kDigits.size()] +
                kSpaces[random() % 4];
      text.resize(16 * 40);
      const int breaks = static_cast<int>(random() % 4);
      for (int b = 0; b < breaks; ++b) text[random() % text.size()] = "g \n0\r"[random() % 5];
      ASSERT_EQ(runsDiffer(named, text, 40, round % 3 == 0 ? 4 : -1), "") << "round " << round;
    }
  }
}

// Every mix of digits and white space within one block, as a bit pattern of digit lanes.
TEST(DigitBlocks, EveryPatternOfDigitLanesMatchesThePlainLoop) {
  for (const NamedPaths& named : digitPaths()) {
    std::mt19937 random(7);
    for (unsigned pattern = 0; pattern < 65536; ++pattern) {
      std::string text(32, '\0');
      for (int i = 0; i < 32; ++i)
        text[i] =
            (i < 16 ? pattern >> i & 1 : random() & 1) ? kDigits[random() % kDigits.size()] : kSpaces[random() % 4];
      const int waiting = static_cast<int>(pattern % 17) - 1;
      ASSERT_EQ(runsDiffer(named, text, 2, waiting), "") << pattern;
    }
  }
}

// Long texts of every kind, cut into reads at random, from output fills near the block's end.
TEST(PlainHex, RandomTextsInRandomReadsMatchTheByteReading) {
  std::mt19937 random(11);
  const std::string others = "zgx:-\v\f\0\xff"s;
  for (int round = 0; round < 300; ++round) {
    const int otherEvery = 1 + static_cast<int>(random() % 400);
    const int spaceEvery = 1 + static_cast<int>(random() % 40);
    std::string text(random() % 5000, '\0');
    for (char& c : text)
      c = random() % otherEvery == 0   ? others[random() % others.size()]
          : random() % spaceEvery == 0 ? kSpaces[random() % 4]
                                       : kDigits[random() % kDigits.size()];
    std::vector<std::string> pieces;
    for (size_t at = 0; at < text.size();) {
      const size_t length =
          std::min<size_t>(text.size() - at, random() % 3 == 0 ? 1 + random() % 20 : 1 + random() % 2000);
      pieces.push_back(text.substr(at, length));
      at += length;
    }
    const apr_size_t fill = round % 2 ? kOutputBlockSize - 1 - random() % 64 : 0;
    ASSERT_EQ(decodePieces(pieces, false, fill), decodePieces({text}, true, fill)) << "round " << round;
  }
}

struct StrictCase {
  const char* name;
  std::string text;
  int phase;  // -1: plain hex
  size_t stop;
};

inline void PrintTo(const StrictCase& row, std::ostream* os) { *os << row.name; }

class StrictStop : public testing::TestWithParam<StrictCase> {};

TEST_P(StrictStop, IsAtTheFirstByteOutOfPlace) {
  const StrictCase& c = GetParam();
  const apr_size_t stop = c.phase < 0 ? firstBadPlainByte(asBytes(c.text), c.text.size())
                                      : firstBadUnitByte(asBytes(c.text), c.text.size(), c.phase);
  EXPECT_EQ(stop, c.stop);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StrictStop,
    testing::Values(StrictCase{"UnitsAllGood", "41 42\n43\t44\r", 0, 12}, StrictCase{"UnitsNoSeparator", "4142", 0, 2},
                    StrictCase{"UnitsCarriageReturnLineFeed", "41\r\n42", 0, 3},
                    StrictCase{"UnitsDoubleSpace", "41  42", 0, 3}, StrictCase{"UnitsPrefix", "0x41", 0, 1},
                    StrictCase{"UnitsSign", "-1 ", 0, 0}, StrictCase{"UnitsFromTheSeparator", " 41 ", 2, 4},
                    StrictCase{"UnitsFromTheSecondDigit", "1 42", 1, 4}, StrictCase{"UnitsVerticalTab", "41\v", 0, 2},
                    StrictCase{"UnitsNul", "4\0 "s, 0, 1}, StrictCase{"PlainAllGood", " 4 1\n42\t\r4", -1, 10},
                    StrictCase{"PlainLetter", "41 4g", -1, 4}, StrictCase{"PlainVerticalTab", "41\v42", -1, 2},
                    StrictCase{"PlainHighByte", "\x80", -1, 0}, StrictCase{"PlainEmpty", "", -1, 0}),
    CaseName());

// Every byte value at every place of valid text, in units from each phase and in plain hex:
// the vectorised checks stop where the plain loops do.
TEST(StrictStop, EveryByteAtEveryPlaceMatchesThePlainLoop) {
  std::mt19937 random(17);
  for (int phase = -1; phase < 3; ++phase) {
    std::string text;
    for (size_t i = 0; i < 120; ++i) {
      const bool separator = phase >= 0 ? (i + phase) % 3 == 2 : random() % 4 == 0;
      text += separator ? kSpaces[random() % 4] : kDigits[random() % kDigits.size()];
    }
    for (size_t at = 0; at < text.size(); ++at) {
      const char kept = text[at];
      for (int byte = 0; byte < 256; ++byte) {
        text[at] = static_cast<char>(byte);
        for (size_t length : {text.size(), at + 1, size_t{48}, size_t{97}}) {
          if (length > text.size()) continue;
          const apr_size_t fast =
              phase < 0 ? firstBadPlainByte(asBytes(text), length) : firstBadUnitByte(asBytes(text), length, phase);
          const apr_size_t plain = phase < 0 ? firstBadPlainBytePlain(asBytes(text), length)
                                             : firstBadUnitBytePlain(asBytes(text), length, phase);
          ASSERT_EQ(fast, plain) << "phase " << phase << " byte " << byte << " at " << at << " length " << length;
        }
      }
      text[at] = kept;
    }
  }
}

}  // namespace
