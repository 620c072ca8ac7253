// qvunhex on input built to hurt: binary, degenerate, endless, and outputs that fail.
#include <ostream>
#include <string>
#include <vector>

#include <apr_strings.h>
#include <gtest/gtest.h>

#include "tests/hostile/memory_bound.h"
#include "tests/support/run_program.h"

namespace {

unsigned char pairByte(const std::string& pair) {
  char* stop = nullptr;
  return static_cast<unsigned char>(apr_strtoi64(pair.c_str(), &stop, 16));
}

// By the decoding rules: three-character units cut by position, apr_strtoi64 of each
// pair; a last unit of one character is a pair of that one.
std::string unhexOf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i += 3) out += static_cast<char>(pairByte(text.substr(i, 2)));
  return out;
}

// The same bytes every run, with every byte value among them.
std::string noise(size_t length) {
  std::string bytes(length, '\0');
  uint64_t state = 0x243F6A8885A308D3ull;
  for (char& c : bytes) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    c = static_cast<char>(state >> 56);
  }
  return bytes;
}

struct HostileStream {
  const char* name;
  Pieces input;
  Pieces expected;
};

// Names the case in test listings rather than dumping its bytes.
void PrintTo(const HostileStream& c, std::ostream* os) { *os << c.name; }

const size_t kRun = 3000000;

const HostileStream kStreams[] = {
    {"RunOfDigit", {{"7", 3 * kRun + 1}}, {{"\x77", kRun}, {"\x07", 1}}},
    {"RunOfLetterDigit", {{"f", 3 * kRun + 2}}, {{"\xff", kRun + 1}}},
    {"RunOfSpaces", {{" ", 3 * kRun}}, {{std::string(1, '\0'), kRun}}},
    {"RunOfLineFeeds", {{"\n", 3 * kRun + 2}}, {{std::string(1, '\0'), kRun + 1}}},
    {"RunOfMinus", {{"-", 3 * kRun}}, {{std::string(1, '\0'), kRun}}},
    {"RunOfNul", {{std::string(1, '\0'), 3 * kRun + 1}}, {{std::string(1, '\0'), kRun + 1}}},
};

class HostileUnhex : public ::testing::TestWithParam<HostileStream> {};

TEST_P(HostileUnhex, DecodesWhatTheRulesGive) {
  const HostileStream& stream = GetParam();
  ProgramInput input;
  input.digestOutput = true;
  input.stdinRepeated = stream.input;
  const ProgramRun run = runProgram({QV_QVUNHEX_PATH}, input);
  EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.outDigest.size, sizeOf(stream.expected));
  EXPECT_TRUE(run.outDigest == digestOf(stream.expected));
}

INSTANTIATE_TEST_SUITE_P(Streams, HostileUnhex, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<HostileStream>& named) { return std::string(named.param.name); });

TEST(HostileUnhexNoise, RandomBytesDecodeByTheRules) {
  const std::string block = noise(3 << 20);  // whole units, so each repetition decodes alike
  ProgramInput input;
  input.digestOutput = true;
  input.stdinRepeated = {{block, 4}, {"7", 1}};
  const ProgramRun run = runProgram({QV_QVUNHEX_PATH}, input);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.outDigest == digestOf({{unhexOf(block), 4}, {"\x07", 1}}));
}

// Hundreds of megabytes through a pipe: the memory of the run must not grow with them.
TEST(HostileUnhexStreamed, MemoryStaysFlatOnAPipe) {
  const uint64_t units = 100 * 1000 * 1000;
  ProgramInput small;
  small.digestOutput = true;
  small.stdinRepeated = {{"4f ", 1000}};
  const ProgramRun baseline = runProgram({QV_QVUNHEX_PATH}, small);
  ProgramInput input;
  input.digestOutput = true;
  input.stdinRepeated = {{"4f ", units}};
  const ProgramRun run = runProgram({QV_QVUNHEX_PATH}, input);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.outDigest == digestOf({{"O", units}})) << run.outDigest.size << " bytes out";
  RecordProperty("maxRssKilobytes", static_cast<int>(run.maxRssKilobytes));
  RecordProperty("baselineKilobytes", static_cast<int>(baseline.maxRssKilobytes));
  if (kMemoryIsMeasured) {
    EXPECT_LE(run.maxRssKilobytes, baseline.maxRssKilobytes + 4096);
  }
}

struct StreamedMode {
  const char* name;
  std::vector<std::string> options;
  Pieces input;  // over 2 GiB, so offsets past 31 bits are counted too
  Pieces expected;
  std::string err;
  int exitCode;
};

// Names the case in test listings rather than dumping its bytes.
void PrintTo(const StreamedMode& c, std::ostream* os) { *os << c.name; }

const std::string kPlainLine = std::string(30, '4') + std::string(30, 'f') + "\n";  // as xxd -p writes: 60 digits
const uint64_t kLines = 36 * 1000 * 1000;                                          // 2.2 GB of them
const uint64_t kUnits = 750 * 1000 * 1000;                                          // 2.25 GB of units

const StreamedMode kStreamedModes[] = {
    {"Units", {}, {{"4f ", kUnits}}, {{"O", kUnits}}, "", 0},
    {"Plain", {"-p"}, {{kPlainLine, kLines}}, {{std::string(15, '\x44') + std::string(15, '\xff'), kLines}}, "", 0},
    {"StrictUnitsToTheLastByte",
     {"-s"},
     {{"4f\n", kUnits}, {"4x", 1}},
     {{"O", kUnits}},
     "qvunhex: (standard input): offset 2250000001: unexpected byte 0x78\n",
     65},
    {"StrictPlainToTheOddDigit",
     {"-ps"},
     {{kPlainLine, kLines}, {"4", 1}},
     {{std::string(15, '\x44') + std::string(15, '\xff'), kLines}},
     "qvunhex: (standard input): offset 2196000000: unpaired digit 0x34 at the end\n",
     65},
};

class HostileUnhexModes : public ::testing::TestWithParam<StreamedMode> {};

// Gigabytes through a pipe in every mode: the memory of the run must not grow with them.
TEST_P(HostileUnhexModes, MemoryStaysFlatOnAPipe) {
  const StreamedMode& mode = GetParam();
  std::vector<std::string> argv{QV_QVUNHEX_PATH};
  argv.insert(argv.end(), mode.options.begin(), mode.options.end());
  ProgramInput small;
  small.digestOutput = true;
  small.stdinRepeated = {{mode.input[0].text, 1000}};
  const ProgramRun baseline = runProgram(argv, small);
  ProgramInput input;
  input.digestOutput = true;
  input.stdinRepeated = mode.input;
  const ProgramRun run = runProgram(argv, input);
  EXPECT_EQ(run.exitCode, mode.exitCode) << "signal " << run.signal;
  EXPECT_EQ(run.err, mode.err);
  EXPECT_TRUE(run.outDigest == digestOf(mode.expected)) << run.outDigest.size << " bytes out";
  RecordProperty("maxRssKilobytes", static_cast<int>(run.maxRssKilobytes));
  RecordProperty("baselineKilobytes", static_cast<int>(baseline.maxRssKilobytes));
  if (kMemoryIsMeasured) {
    EXPECT_LE(run.maxRssKilobytes, baseline.maxRssKilobytes + 4096);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, HostileUnhexModes, ::testing::ValuesIn(kStreamedModes),
                         [](const ::testing::TestParamInfo<StreamedMode>& named) { return std::string(named.param.name); });

TEST(HostileUnhexBinary, AnExecutableDecodesByTheRules) {
  ProgramInput input;
  input.digestOutput = true;
  input.stdinPath = QV_QVUNHEX_PATH;
  const ProgramRun run = runProgram({QV_QVUNHEX_PATH}, input);
  EXPECT_EQ(run.exitCode, 0);
  StreamDigest want;
  const std::string expected = unhexOf(readFile(QV_QVUNHEX_PATH));
  addToDigest(want, expected.data(), expected.size());
  EXPECT_TRUE(run.outDigest == want);
}

struct FailingOutput {
  const char* name;
  std::string stdoutPath;  // empty: standard output closed
  Pieces input;
  std::string err;
  int exitCode;
};

// Names the case in test listings rather than dumping its bytes.
void PrintTo(const FailingOutput& c, std::ostream* os) { *os << c.name; }

// A write that fails is reported with its status, which is also the exit code.
const FailingOutput kFailingOutputs[] = {
    {"ClosedWithNothingToWrite", "", {}, "", 0},
    {"ClosedWithBytesToWrite", "", {{"41 42 ", 1}}, "Could not write stdout: 9\n", 9},
    {"DevFullWithBytesToWrite", "/dev/full", {{"41 ", 20000}}, "Could not write stdout: 28\n", 28},
    {"DevFullWithOneByte", "/dev/full", {{"41", 1}}, "Could not write stdout: 28\n", 28},
};

class FailingStdout : public ::testing::TestWithParam<FailingOutput> {};

TEST_P(FailingStdout, ReportsTheFailedWrite) {
  const FailingOutput& c = GetParam();
  ProgramInput input;
  input.digestOutput = true;
  input.stdinRepeated = c.input;
  input.stdoutPath = c.stdoutPath;
  input.stdoutClosed = c.stdoutPath.empty();
  const ProgramRun run = runProgram({QV_QVUNHEX_PATH}, input);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.exitCode, c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Outputs, FailingStdout, ::testing::ValuesIn(kFailingOutputs),
                         [](const ::testing::TestParamInfo<FailingOutput>& named) { return std::string(named.param.name); });

}  // namespace
