// qvunhex's command line: options, usage and banner, files read in turn as one stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/unhex/replace_names.h"

namespace {

const std::string kProgram = QV_QVUNHEX_PATH;

// The program's path is part of the expected text, and it is the same string each run is started
// with as argv[0].
const std::string kUsage = "\nUsage: " + kProgram + " [options] [file...]" +
                           "\nOptions are:"
                           "\n    -V      Print version number and exit"
                           "\n    -h      Display usage information (this message)"
                           "\n    -p      Plain hex as xxd -p writes it, white space ignored"
                           "\n    -s      Strict: stop at the first byte out of place, exit 65"
                           "\n";
// The banner has no line end, and the whole output is compared, so nothing may follow the version.
const std::string kBanner = "\nThis is Quorvel unhex " QV_VERSION;

struct CommandCase {
  const char* what;
  std::vector<std::string> args;  // AB, C, HALF, TAIL, DIR and MISSING stand for scratch paths
  // Rows where options should end the run still supply text here: if -h went on to decode "41\n",
  // an extra A would show up in the output.
  std::string stdinText;
  std::string out;
  std::string err;  // the same names stand for the same paths
  // A missing file gives 2, a directory 21, and usage or a bad option 22. When several files fail,
  // the first failure decides.
  int exitCode;
};

TEST(QvunhexCommandLine, OptionsFilesMessagesAndExitCodes) {
  // HALF ends right after its digit, so with TAIL next the stream reads "41 43" and gives AC. With
  // nothing after it, the lone 4 becomes the byte 0x04.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"MISSING", scratchDir() + "/no-such-file.hex"}, {"HALF", writeScratchFile("half.hex", "4")},
      {"AB", writeScratchFile("ab.hex", "41 42\n")},   {"DIR", scratchDir()},
      {"C", writeScratchFile("c.hex", "43\n")},        {"TAIL", writeScratchFile("tail.hex", "1 43\n")},
  };
  // Options act in the order given, so "-V --help" and "-Vh" both print the banner. A file that
  // can't be read gets its message and the next one is still decoded.
  const std::vector<CommandCase> cases = {
      {"no arguments: standard input", {}, "41 42\n", "AB", "", 0},
      {"-h does not read standard input", {"-h"}, "41\n", kUsage, "", 22},
      {"--help is -h", {"--help"}, "41\n", kUsage, "", 22},
      {"--help after an option", {"-V", "--help"}, "", kBanner, "", 0},
      {"-V prints the banner", {"-V"}, "41\n", kBanner, "", 0},
      {"--version is -V", {"--version"}, "", kBanner, "", 0},
      {"-h wins over a later -V", {"-h", "-V"}, "", kUsage, "", 22},
      {"-V in a cluster", {"-Vh"}, "", kBanner, "", 0},
      {"-h after -p and -s", {"-ps", "-h"}, "41\n", kUsage, "", 22},
      {"-p and -s in any order", {"-s", "-p", "AB"}, "", "AB", "", 0},
      {"an unknown letter", {"-x"}, "41\n", "", "qvunhex: illegal option -- x\n", 22},
      {"an unknown long option", {"--hex"}, "41\n", "", "qvunhex: unknown option --hex\n", 22},
      {"-- ends the options", {"--", "AB"}, "", "AB", "", 0},
      {"--help after -- is a file name", {"--", "--help"}, "", "", "qvunhex: --help: No such file or directory\n", 2},
      {"options after a file are file names", {"AB", "-h"}, "", "AB", "qvunhex: -h: No such file or directory\n", 2},
      {"a file instead of standard input", {"AB"}, "44\n", "AB", "", 0},
      {"- is standard input", {"-"}, "41 42\n", "AB", "", 0},
      {"files and standard input in turn", {"C", "-", "AB", "C"}, "44\n", "CDABC", "", 0},
      {"standard input read once", {"-", "-"}, "44\n", "D", "", 0},
      {"a pair runs on into the next file", {"HALF", "TAIL"}, "", "AC", "", 0},
      {"a half pair at the very end", {"AB", "HALF"}, "", "AB\x04", "", 0},
      {"an empty name", {""}, "", "", "qvunhex: : No such file or directory\n", 2},
      {"a missing file, then the next",
       {"MISSING", "AB"},
       "",
       "AB",
       "qvunhex: MISSING: No such file or directory\n",
       2},
      {"a directory, then the next", {"DIR", "C"}, "", "C", "qvunhex: DIR: Is a directory\n", 21},
      {"the first failure's status",
       {"DIR", "MISSING", "C"},
       "",
       "C",
       "qvunhex: DIR: Is a directory\nqvunhex: MISSING: No such file or directory\n",
       21},
  };
  for (const CommandCase& c : cases) {
    // The expectations below don't end the test, so this trace is what tells which row a failure
    // belongs to.
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv{kProgram};
    for (const std::string& a : c.args) argv.push_back(replaceNames(a, names));
    const ProgramRun run = runWithStdin(argv, c.stdinText);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, replaceNames(c.err, names));
    EXPECT_EQ(run.exitCode, c.exitCode);
  }
}

TEST(QvunhexCommandLine, UsageAndBannerOnAClosedOutputFail) {
  ProgramInput input;
  input.stdoutClosed = true;
  // A failed write turns the banner's 0 into 1, while usage keeps its 22 because that is already a
  // failure.
  EXPECT_EQ(runProgram({kProgram, "-V"}, input).exitCode, 1);
  EXPECT_EQ(runProgram({kProgram, "-h"}, input).exitCode, 22);
}

TEST(QvunhexCommandLine, AFullOutputStopsTheFiles) {
  // These 60000 digits are read as 20000 units of three characters, more than two output blocks of
  // 8 KiB, so writing starts, and fails, before the second file's turn.
  const std::string big = writeScratchFile("big.hex", std::string(3 * 20000, '4'));
  ProgramInput input;
  input.stdoutPath = "/dev/full";
  const ProgramRun run = runProgram({kProgram, big, scratchDir() + "/no-such-file.hex"}, input);
  // Only the write error may appear. A line about the missing file would mean the program went on
  // to open it. 28 is ENOSPC on Linux, which is what writing to /dev/full gives.
  EXPECT_EQ(run.err, "Could not write stdout: 28\n");
  EXPECT_EQ(run.exitCode, 28);
}

}  // namespace
