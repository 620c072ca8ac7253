// qvunhex run as users run it: standard input in, bytes out, messages and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/same_bytes.h"
#include "tests/unhex/alignment_cases.h"
#include "tests/unhex/case_name.h"
#include "tests/unhex/hex_text.h"

namespace {

using namespace std::string_literals;

// Starts the real program for each case and compares its standard output, standard error and exit
// code with what the case expects. unhex passes a text as standard input with no arguments; tests
// that need a file, input in pieces or a different output fill a ProgramInput and call runProgram
// themselves. Where the decoded bytes are known, expectDecodes compares them and also demands an
// empty standard error and exit code 0. The failure tests compare the exact message and an exit
// code equal to the errno value in it.
const std::string kProgram = QV_QVUNHEX_PATH;

ProgramRun unhex(const std::string& text) { return runWithStdin({kProgram}, text); }

void expectDecodes(const ProgramRun& run, const std::string& bytes) {
  EXPECT_TRUE(sameBytes(run.out, bytes));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 0);
}

struct PairCase {
  const char* name;
  std::string text;  // the pair and its separator, or a pair cut short by the end
  std::string bytes;
};

// Lists the row by its name, not its bytes.
inline void PrintTo(const PairCase& row, std::ostream* os) { *os << row.name; }

class Pair : public testing::TestWithParam<PairCase> {};

TEST_P(Pair, GivesItsByte) { expectDecodes(unhex(GetParam().text), GetParam().bytes); }

// The s suffix keeps NUL bytes, since a plain "\x00" would become an empty string. "\x80" "1" and
// "\0" "1" are written apart because, joined up, the 1 would be read as part of the escape. A sign
// takes one place of the pair, so "-f" is minus 15, or 0xf1 as a byte. A character that is no
// digit ends the number: "7g" gives 7 and "g7" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Examples, Pair,
    testing::Values(PairCase{"TwoDigits", "41\n", "\x41"}, PairCase{"LowerAndUpper", "fF\n", "\xff"},
                    PairCase{"LeadingZero", "07\n", "\x07"}, PairCase{"OneCharacterAtTheEnd", "7", "\x07"},
                    PairCase{"LeadingSpace", " 7\n", "\x07"}, PairCase{"LeadingLineFeed", "\n7\n", "\x07"},
                    PairCase{"TrailingSpace", "7  ", "\x07"}, PairCase{"DigitThenNonDigit", "7g\n", "\x07"},
                    PairCase{"NonDigitFirst", "g7\n", "\x00"s}, PairCase{"PrefixAlone", "0x\n", "\x00"s},
                    PairCase{"TwoSpaces", "   ", "\x00"s}, PairCase{"CarriageReturnLineFeed", "\r\n\n", "\x00"s},
                    PairCase{"MinusOne", "-1\n", "\xff"}, PairCase{"MinusF", "-f\n", "\xf1"},
                    PairCase{"PlusNine", "+9\n", "\x09"}, PairCase{"HighBytes", "\x80" "1\n", "\x00"s},
                    PairCase{"Nul", "\0" "1\n"s, "\x00"s}),
    CaseName());

class ProgramAlignment : public testing::TestWithParam<AlignmentCase> {};

// Runs the same table that Alignment feeds straight to decodeChunk, so a row that fails only here
// points at the reading around the decoder.
TEST_P(ProgramAlignment, CutsUnitsByPosition) { expectDecodes(unhex(GetParam().text), GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(Texts, ProgramAlignment, testing::ValuesIn(alignmentCases()),
                         CaseName());

class PairCount : public testing::TestWithParam<size_t> {};

// Around the output block of 8192 bytes, and past the 64 KiB a pipe holds.
TEST_P(PairCount, EveryByteComesOutInOrder) {
  // At three characters a unit, 100000 pairs make 300000 characters of input and 100000 bytes of
  // output, so both directions pass 65536 bytes.
  const std::string bytes = sampleBytes(GetParam());
  expectDecodes(unhex(hexUnits(bytes)), bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PairCount, testing::Values(8191, 8192, 8193, 100000));

TEST(Qvunhex, RoundTripOfRandomBytesOnePairPerLine) {
  const std::string bytes = sampleBytes(300000, 7);
  expectDecodes(unhex(hexUnits(bytes, '\n')), bytes);
}

TEST(Qvunhex, ReadsAFileGivenAsStandardInput) {
  const std::string bytes = sampleBytes(50000, 11);
  ProgramInput input;
  input.stdinPath = writeScratchFile("unhex-stdin.hex", hexUnits(bytes, ' '));
  expectDecodes(runProgram({kProgram}, input), bytes);
}

TEST(Qvunhex, ExampleGreetingIsALineOfText) {
  ProgramInput input;
  input.stdinPath = QV_EXAMPLES_DIR "/greeting.hex";
  const ProgramRun run = runProgram({kProgram}, input);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  // Must stop the test on empty output: back() is undefined on an empty string, and size() - 1
  // would wrap round.
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.back(), '\n');
  // The first line feed is also the last byte, so there is exactly one line.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);
  // As unsigned char, bytes from 0x80 up do not turn negative before the comparison, and int(c)
  // prints a number on failure.
  for (unsigned char c : run.out.substr(0, run.out.size() - 1)) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
}

struct PiecesCase {
  const char* name;
  std::vector<std::string> pieces;
  int pauseMilliseconds;
  std::string bytes;
};

inline void PrintTo(const PiecesCase& row, std::ostream* os) { *os << row.name; }

// However a pipe hands the text over, the units stay where they are.
class Pieces : public testing::TestWithParam<PiecesCase> {};

// A short read is not an end of input: taking the lone "4" of the first row for a finished pair
// would give 0x04 where 0x41 is due.
TEST_P(Pieces, DoNotMoveTheUnits) {
  ProgramInput input;
  input.stdinPieces = GetParam().pieces;
  input.pauseMilliseconds = GetParam().pauseMilliseconds;
  expectDecodes(runProgram({kProgram}, input), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, Pieces,
    testing::Values(PiecesCase{"WriterPausesInsideAPair", {"4", "1 42\n"}, 300, "\x41\x42"},
                    PiecesCase{"PauseBeforeTheSeparator", {"41", " 42\n"}, 50, "\x41\x42"},
                    PiecesCase{"PauseAfterTheSeparator", {"41 ", "42\n"}, 50, "\x41\x42"},
                    PiecesCase{"OneCharacterAtATime", {"4", "1", " ", "4", "2", "\n"}, 20, "\x41\x42"},
                    PiecesCase{"PauseInsideTheLastPair", {"41 4", "2"}, 50, "\x41\x42"}),
    CaseName());

TEST(Qvunhex, EmptyInputGivesNothing) { expectDecodes(unhex(""), ""); }

TEST(Qvunhex, StandardInputADirectoryIsAReadError) {
  ProgramInput input;
  input.stdinPath = scratchDir();
  const ProgramRun run = runProgram({kProgram}, input);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Could not read stdin: 21\n");  // EISDIR
  EXPECT_EQ(run.exitCode, 21);
}

// With descriptor 0 closed the first read fails, which must stay distinct from empty input, where
// the exit code is 0.
TEST(Qvunhex, StandardInputClosedIsAReadError) {
  ProgramInput input;
  input.stdinClosed = true;
  const ProgramRun run = runProgram({kProgram}, input);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Could not read stdin: 9\n");  // EBADF
  EXPECT_EQ(run.exitCode, 9);
}

struct WriteFailureCase {
  const char* name;
  std::string stdoutPath;
  bool stdoutClosed;
  // Decides when writing starts to matter: 3 bytes never fill the 8192-byte output block, while
  // 100000 fill it twelve times before the input ends.
  size_t pairs;
  std::string err;
  int exitCode;
};

inline void PrintTo(const WriteFailureCase& row, std::ostream* os) { *os << row.name; }

class WriteFailure : public testing::TestWithParam<WriteFailureCase> {};

TEST_P(WriteFailure, IsReportedOnceWithItsStatus) {
  ProgramInput input;
  input.stdinPieces = {hexUnits(sampleBytes(GetParam().pairs))};
  input.stdoutPath = GetParam().stdoutPath;
  input.stdoutClosed = GetParam().stdoutClosed;
  const ProgramRun run = runProgram({kProgram}, input);
  // Comparing the whole text makes a second copy of the message fail the test, as would happen if
  // both a failed block and the final write were reported.
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
}

// Every write to /dev/full fails with ENOSPC, 28 on Linux. With no pairs there is nothing to
// write, so the full device goes unnoticed and the run succeeds.
INSTANTIATE_TEST_SUITE_P(
    Outputs, WriteFailure,
    testing::Values(WriteFailureCase{"FullDeviceAtTheEnd", "/dev/full", false, 3, "Could not write stdout: 28\n", 28},
                    WriteFailureCase{"FullDeviceInTheLoop", "/dev/full", false, 100000, "Could not write stdout: 28\n",
                                     28},
                    WriteFailureCase{"Closed", "", true, 3, "Could not write stdout: 9\n", 9},
                    WriteFailureCase{"NothingToWrite", "/dev/full", false, 0, "", 0}),
    CaseName());

}  // namespace
