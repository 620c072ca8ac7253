// Units cut by position alone, wherever the input blocks end, and the ends of input.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/unhex/alignment_cases.h"
#include "tests/unhex/apr_scratch.h"
#include "tests/unhex/case_name.h"
#include "tests/unhex/hex_text.h"
#include "unhex/unit_cursor.h"

namespace {

// Drives decodeChunk and meetEndOfInput directly, without a process or a reading loop, to show
// that only a character's position decides its unit. feed replays a list of steps on one cursor
// and one capture, which carry a half-read unit and the pending output from step to step. The
// Alignment tests cut each text in different ways through feedPieces and expect the same bytes,
// while EndOfInput places the ends of input itself. OutputBlockEdge calls the decoder without
// feed, because it must look at the output before finishOutput has run.
const auto* asBytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// A step is what one read hands over: some characters, or the end of input (nullopt).
using Steps = std::vector<std::optional<std::string>>;

struct StepsRun {
  std::string bytes;
  // Counts from 0 and stays -1 if the steps run out first.
  int endedAtStep = -1;  // the step after which the cursor stood at Ended
};

StepsRun feed(const Steps& steps) {
  TestPool pool;
  Capture capture;
  startCapture(capture, pool.pool);
  UnitCursor cursor{UnitPosition::PairStart, 0};
  StepsRun run;
  // Steps after Ended are not fed, so a list may hold more ends of input than the text needs.
  for (size_t i = 0; i < steps.size() && run.endedAtStep < 0; ++i) {
    // An empty string is still a chunk, with equal begin and end pointers; only nullopt becomes an
    // end of input.
    const apr_status_t status =
        steps[i] ? decodeChunk(cursor, asBytes(*steps[i]), asBytes(*steps[i]) + steps[i]->size(), capture.out)
                 : meetEndOfInput(cursor, capture.out);
    EXPECT_EQ(status, APR_SUCCESS);
    if (cursor.position == UnitPosition::Ended) run.endedAtStep = static_cast<int>(i);
  }
  // Has to come before writtenSoFar, since a partly filled output block is held back until then.
  EXPECT_EQ(finishOutput(capture.out), APR_SUCCESS);
  run.bytes = writtenSoFar(capture);
  return run;
}

std::string feedPieces(const std::vector<std::string>& pieces) {
  Steps steps(pieces.begin(), pieces.end());
  // Two ends suffice for any text. After "41 " the first is met at the start of a pair and the
  // second at the separator; after "4" the first completes the pair and the second ends the run.
  // After "41" the first already ends it, and feed skips the other.
  steps.push_back(std::nullopt);
  steps.push_back(std::nullopt);
  return feed(steps).bytes;
}

class Alignment : public testing::TestWithParam<AlignmentCase> {};

TEST_P(Alignment, InOneBlock) { EXPECT_EQ(feedPieces({GetParam().text}), GetParam().bytes); }

TEST_P(Alignment, SplitInTwoAnywhere) {
  const std::string& text = GetParam().text;
  // Both limits are included, so the first or the last piece may be empty, which must change
  // nothing.
  for (size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(feedPieces({text.substr(0, cut), text.substr(cut)}), GetParam().bytes) << "cut at " << cut;
}

TEST_P(Alignment, SplitInThreeAnywhere) {
  const std::string& text = GetParam().text;
  for (size_t first = 0; first <= text.size(); ++first) {
    // Starting at first lets the middle piece be empty. A text of 3 characters is tried in 10
    // ways.
    for (size_t second = first; second <= text.size(); ++second) {
      EXPECT_EQ(feedPieces({text.substr(0, first), text.substr(first, second - first), text.substr(second)}),
                GetParam().bytes)
          << "cuts at " << first << " and " << second;
    }
  }
}

TEST_P(Alignment, OneCharacterPerBlock) {
  std::vector<std::string> pieces;
  for (char c : GetParam().text) pieces.emplace_back(1, c);
  EXPECT_EQ(feedPieces(pieces), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Texts, Alignment, testing::ValuesIn(alignmentCases()),
                         CaseName());

struct EndOfInputCase {
  const char* name;
  Steps steps;
  std::string bytes;
  int endedAtStep;
};

// Lists the row by its name, not its bytes.
inline void PrintTo(const EndOfInputCase& row, std::ostream* os) { *os << row.name; }

// An end of input is not remembered: each one counts at the position where it is met.
class EndOfInput : public testing::TestWithParam<EndOfInputCase> {};

TEST_P(EndOfInput, EndsAtTheSeparatorPositionOnly) {
  const StepsRun run = feed(GetParam().steps);
  EXPECT_EQ(run.bytes, GetParam().bytes);
  EXPECT_EQ(run.endedAtStep, GetParam().endedAtStep);
}

const auto kEnd = std::nullopt;

// In the row with the cut-short pair, "4" and an end give 0x04, and the cursor then expects a
// separator. It takes the "1" as one, reads " 4" as 0x04, takes the "2" as the next separator and
// is left with the line feed as a lone character, which the next end turns into 0x00. The last
// end, step 4, is met at the separator. The explicit length 3 keeps that final NUL in the expected
// string.
INSTANTIATE_TEST_SUITE_P(
    Steps, EndOfInput,
    testing::Values(
        EndOfInputCase{"EmptyInputNeedsTheSeparatorReadToo", {kEnd, kEnd}, "", 1},
        EndOfInputCase{"AfterAWholeUnitTheSeparatorReadIsStillMade", {"41 42\n", kEnd, kEnd}, "AB", 2},
        EndOfInputCase{"AfterAPairTheFirstEndIsTheSeparatorRead", {"41 42", kEnd}, "AB", 1},
        EndOfInputCase{"ACutShortPairEndsWithItsOneCharacter", {"41 4", kEnd, kEnd}, "A\x04", 2},
        EndOfInputCase{"MoreAfterAnEmptyPairReadStartsWithTheSeparator", {"41 ", kEnd, "x42\n", kEnd, kEnd}, "AB", 4},
        EndOfInputCase{"MoreAfterACutShortPairStartsWithTheSeparator",
                       {"4", kEnd, "1 42\n", kEnd, kEnd},
                       std::string("\x04\x04\x00", 3),
                       4},
        EndOfInputCase{"MoreAfterEmptyInput", {kEnd, "x41 ", kEnd, kEnd}, "A", 3},
        EndOfInputCase{"EmptyReadsDoNotEndAPair", {"4", "", "1", "", " ", kEnd, kEnd}, "A", 6}),
    CaseName());

struct BlockEdgeCase {
  const char* name;
  size_t units;
  // The largest multiple of 8192 not above units: 16390 units give 16384, and 8191 give 0.
  size_t writtenBeforeFinish;
};

inline void PrintTo(const BlockEdgeCase& row, std::ostream* os) { *os << row.name; }

// A full output block is written at once, not when the next byte arrives or at the end.
class OutputBlockEdge : public testing::TestWithParam<BlockEdgeCase> {};

TEST_P(OutputBlockEdge, FullBlockIsWrittenWhenItFills) {
  const std::string bytes = sampleBytes(GetParam().units);
  const std::string text = hexUnits(bytes);
  // Whole units in one block, and the last pair completed across a block boundary.
  for (size_t cut : {text.size(), text.size() - 2}) {
    TestPool pool;
    Capture capture;
    startCapture(capture, pool.pool);
    UnitCursor cursor{UnitPosition::PairStart, 0};
    ASSERT_EQ(decodeChunk(cursor, asBytes(text), asBytes(text) + cut, capture.out), APR_SUCCESS);
    ASSERT_EQ(decodeChunk(cursor, asBytes(text) + cut, asBytes(text) + text.size(), capture.out), APR_SUCCESS);
    EXPECT_EQ(writtenSoFar(capture), bytes.substr(0, GetParam().writtenBeforeFinish)) << "cut at " << cut;
    ASSERT_EQ(finishOutput(capture.out), APR_SUCCESS);
    EXPECT_EQ(writtenSoFar(capture), bytes) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, OutputBlockEdge,
                         testing::Values(BlockEdgeCase{"OneShort", 8191, 0}, BlockEdgeCase{"Full", 8192, 8192},
                                         BlockEdgeCase{"OneOver", 8193, 8192}, BlockEdgeCase{"Two", 16384, 16384},
                                         BlockEdgeCase{"TwoAndSome", 16390, 16384}),
                         CaseName());

}  // namespace
