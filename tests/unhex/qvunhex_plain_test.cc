// qvunhex -p against xxd -r -p on what xxd and others write, and -s on both formats.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/same_bytes.h"
#include "tests/unhex/case_name.h"
#include "tests/unhex/hex_text.h"
#include "tests/unhex/replace_names.h"

namespace {

const std::string kProgram = QV_QVUNHEX_PATH;

// xxd by its full path, found on PATH once; the docs group of scripts/install-deps has it.
const std::string& xxdPath() {
  // The search runs on the first call and its result is kept for the whole process, including an
  // empty one when nothing was found.
  static const std::string path = [] {
    const char* pathList = std::getenv("PATH");
    std::string dirs = pathList ? pathList : "/usr/bin:/bin";
    // With "/a:/b", five characters long, the pieces start at 0 and 3; the next start is 6, past
    // the end, and the loop stops.
    for (size_t start = 0; start <= dirs.size();) {
      // After the last colon find returns npos. Taking the smaller value ends the piece at the end
      // of the string; without it, npos + 1 would wrap to 0 and the search would start over for
      // ever.
      const size_t end = std::min(dirs.find(':', start), dirs.size());
      const std::string candidate = dirs.substr(start, end - start) + "/xxd";
      if (!candidate.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    // An empty path means xxd was not found, and SetUp below tests for exactly that.
    return std::string();
  }();
  return path;
}

// Feeds the input to xxd and returns what it writes. A failing xxd is recorded but doesn't stop
// the caller, which goes on with whatever came out. xxdPath must not be empty here, which the
// fixture sees to.
std::string xxd(const std::vector<std::string>& options, const std::string& input) {
  std::vector<std::string> argv{xxdPath()};
  argv.insert(argv.end(), options.begin(), options.end());
  const ProgramRun run = runWithStdin(argv, input);
  EXPECT_EQ(run.exitCode, 0) << "xxd failed: " << run.err;
  return run.out;
}

// Lenient plain reading must accept any text, so an empty error output and exit code 0 are
// required whatever the text holds. The outputs are compared inside EXPECT_TRUE so that a mismatch
// prints a size and not a long run of binary bytes.
void expectSameAsXxd(const std::string& text, const std::string& what) {
  const ProgramRun run = runWithStdin({kProgram, "-p"}, text);
  EXPECT_EQ(run.err, "") << what;
  EXPECT_EQ(run.exitCode, 0) << what;
  EXPECT_TRUE(run.out == xxd({"-r", "-p"}, text)) << what << ": " << run.out.size() << " bytes out";
}

class PlainAgainstXxd : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test of this fixture tries to
  // start a program with an empty path.
  void SetUp() override { ASSERT_FALSE(xxdPath().empty()) << "xxd not found: sh scripts/install-deps docs"; }
};

// What xxd itself writes, in every width, both cases, and the bytes come back.
TEST_F(PlainAgainstXxd, ReadsEveryLayoutXxdWrites) {
  // xxd -p puts 30 bytes on a line, so 29, 30 and 31 give a line one byte short, a full line, and
  // a second line of one byte.
  for (size_t size : {0, 1, 29, 30, 31, 1000, 100000}) {
    // The first 256 bytes are the values 0 to 255 in order, so the seed matters only for the two
    // largest sizes, which also hold every byte value.
    const std::string bytes = sampleBytes(size, static_cast<uint32_t>(size));
    // These options go to xxd, where -ps is the plain style and has nothing to do with qvunhex's
    // strict -s. The -c values set the bytes on a line: 1 gives two digits a line, and 0 puts
    // everything on one line.
    for (const std::vector<std::string>& layout : std::vector<std::vector<std::string>>{{"-p"},
                                                                                        {"-p", "-u"},
                                                                                        {"-ps", "-c", "1"},
                                                                                        {"-ps", "-c", "2"},
                                                                                        {"-ps", "-c", "7"},
                                                                                        {"-ps", "-c", "16"},
                                                                                        {"-ps", "-c", "31"},
                                                                                        {"-ps", "-c", "60"},
                                                                                        {"-ps", "-c", "256"},
                                                                                        {"-p", "-c", "0"}}) {
      std::string what = std::to_string(size) + " bytes,";
      for (const auto& o : layout) what += " " + o;
      const std::string text = xxd(layout, bytes);
      expectSameAsXxd(text, what);
      // Agreeing with xxd -r -p would not show a byte that both readers lose, so the result is
      // also held against the bytes the dump was made from.
      EXPECT_TRUE(runWithStdin({kProgram, "-p"}, text).out == bytes) << what;
    }
  }
}

// The digits of a dump with white space of every kind put in anywhere, odd counts included.
TEST_F(PlainAgainstXxd, ReadsDigitsWithWhiteSpaceAnywhere) {
  // The fixed seed gives the same texts on each run, so a failing round can be repeated from its
  // number.
  std::mt19937 random(5);
  const std::string spaces = " \n\t\r";
  for (int round = 0; round < 40; ++round) {
    const std::string bytes = sampleBytes(random() % 3000, static_cast<uint32_t>(round));
    std::string digits;
    // Odd rounds use lower-case digits and even rounds upper-case. xxd's own line ends are removed
    // so that the white space comes only from the loops below.
    for (char c : xxd({round % 2 ? "-p" : "-pu"}, bytes))
      if (c != '\n') digits += c;
    if (round % 3 == 0) digits += "7";  // an odd last digit
    std::string text;
    // White space goes in before a digit with a chance of one in this number: every second try in
    // round 0, one in 41 in round 39. It must stay at 2 or more, because with 1 the loop below
    // would never end.
    const int every = 2 + round;
    for (char c : digits) {
      while (random() % every == 0) text += spaces[random() % spaces.size()];
      text += c;
    }
    // The loop above puts white space only in front of digits, so zero to three trailing
    // characters are added here.
    for (size_t i = random() % 4; i > 0; --i) text += spaces[random() % spaces.size()];
    expectSameAsXxd(text, "round " + std::to_string(round));
  }
}

// Any text: digits, white space and other bytes mixed at random decode as xxd decodes them.
TEST_F(PlainAgainstXxd, ReadsAnyTextAsXxdDoes) {
  std::mt19937 random(9);
  // The second alphabet is given its length, 11, because it contains a NUL that would otherwise
  // end it and drop the last two characters. Characters listed twice are drawn twice as often.
  const std::string alphabets[] = {"0123456789abcdefABCDEF \n\t\rzg:x-\v\f", std::string("00ff4aG \n\0\x80", 11),
                                   "0123456789abcdef\nz"};
  // Each of the three alphabets gets 20 rounds, with texts of 0 to 1999 characters.
  for (int round = 0; round < 60; ++round) {
    const std::string& alphabet = alphabets[round % 3];
    std::string text(random() % 2000, '\0');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    expectSameAsXxd(text, "round " + std::to_string(round));
  }
}

TEST_F(PlainAgainstXxd, ReadsOdAndHexdumpLayouts) {
  const std::string bytes = sampleBytes(700, 3);
  const std::string file = writeScratchFile("plain-sample.bin", bytes);
  for (const char* command :
       {"od -An -tx1 -v", "od -An -tx1", "hexdump -ve '1/1 \"%02x \"'", "hexdump -ve '16/1 \"%02X \" \"\\n\"'"}) {
    // Each command writes over the same file, so it has to be read before the next one runs.
    const std::string script = scratchDir() + "/plain-dump.txt";
    if (std::system((std::string(command) + " " + file + " > " + script + " 2>/dev/null").c_str()) != 0)
      continue;  // no hexdump
    const std::string text = readFile(script);
    if (std::string(command) == "od -An -tx1") continue;  // repeated lines folded into "*": not hex at all
    expectSameAsXxd(text, command);
    EXPECT_TRUE(runWithStdin({kProgram, "-p"}, text).out == bytes) << command;
  }
}

struct CommandCase {
  const char* name;
  // AB, BAD, HALF, EMPTY and MISSING stand for scratch paths, and so do the texts with a
  // byte out of place at a read's edge (boundaryTexts below)
  std::vector<std::string> args;
  std::string stdinText;
  // Strict rows list the bytes decoded before the stop: these are still written, and only then
  // does the program fail.
  std::string out;
  std::string err;  // the same names stand for the same paths
  // 65 is the code for a byte out of place or an unpaired digit in strict reading, unless an
  // earlier file had already failed with another code.
  int exitCode;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// CommandCase.
inline void PrintTo(const CommandCase& row, std::ostream* os) { *os << row.name; }

// A file is read 128 KiB at a time, and the bytes go out in blocks of 8 KiB: texts whose
// byte out of place stands at those edges, in units ("41 " over and over) and in plain hex
// ("41" over and over), as name, offset of the 'g' and layout.
struct BoundaryText {
  const char* name;
  // Counted from 0, the same way as the offset in qvunhex's message.
  size_t offset;
  bool plain;
};

// UOUT and POUT put the 'g' just after one full output block: 24576 characters are 8192 units of
// three, and 16384 are 8192 pairs. ULAST and PLAST stand on offset 131071, the last byte of the
// first read, and U128K and P128K on the first byte of the second.
const BoundaryText kBoundaryTexts[] = {
    {"U8K", 8 << 10, false},          {"UOUT", 3 * 8192, false},     {"ULAST", (128 << 10) - 1, false},
    {"U128K", 128 << 10, false},      {"U1M", 1 << 20, false},       {"P8K", 8 << 10, true},
    {"POUT", 2 * 8192, true},         {"PLAST", (128 << 10) - 1, true}, {"P128K", 128 << 10, true},
    {"P1M", 1 << 20, true},
};

// The text runs at least 40 characters past the offset, so the index below is in range and valid
// hex follows the 'g'.
std::string boundaryText(const BoundaryText& b) {
  std::string text;
  while (text.size() < b.offset + 40) text += b.plain ? "41" : "41 ";
  // What the 'g' replaces depends on the offset. In units, 8192 % 3 is 2, a separator, so that
  // unit's pair is already complete and 2731 bytes come out; 24576 % 3 is 0, a first digit, which
  // leaves 8192. In plain hex it is offset / 2, so 131071 gives 65535.
  text[b.offset] = 'g';
  return text;
}

// The strict table's stand-in names, made into files once.
std::string withPaths(const std::string& text) {
  static const NamedPaths names = [] {
    NamedPaths named = {
      {"MISSING", scratchDir() + "/no-such-file.hex"},
      {"HALF", writeScratchFile("strict-half.hex", "4")},
      {"EMPTY", writeScratchFile("strict-empty.hex", "")},
      {"BAD", writeScratchFile("strict-bad.hex", "43 44 4g 45\n")},
      {"AB", writeScratchFile("strict-ab.hex", "41 42\n")},
    };
    // The boundary names are added from the same array that sets their offsets, so a new entry
    // there can be used in the table at once.
    for (const BoundaryText& b : kBoundaryTexts)
      named.emplace_back(b.name, writeScratchFile(std::string("strict-") + b.name + ".hex", boundaryText(b)));
    return named;
  }();
  return replaceNames(text, names);
}

class Modes : public testing::TestWithParam<CommandCase> {};

// Paths are filled in for the arguments and the messages but not for the expected output, where AB
// means two decoded bytes. All three results are checked even when the first one differs.
TEST_P(Modes, GiveTheirBytesMessagesAndExitCodes) {
  const CommandCase& c = GetParam();
  std::vector<std::string> argv{kProgram};
  for (const std::string& a : c.args) argv.push_back(withPaths(a));
  const ProgramRun run = runWithStdin(argv, c.stdinText);
  EXPECT_TRUE(sameBytes(run.out, c.out));
  EXPECT_EQ(run.err, withPaths(c.err));
  EXPECT_EQ(run.exitCode, c.exitCode);
}

// Strict messages use this label both when standard input is read by default and when it is named
// as "-".
const std::string kStdin = "qvunhex: (standard input): ";

// A strict stop ends the whole run: after BAD fails at offset 7, the AB that follows it is not
// decoded. A missing file does not, so BAD is still read after MISSING, but the exit code stays 2.
// An unpaired digit is reported at its own offset in the file that held it, even with EMPTY read
// afterwards. Without -s, BAD's "4g" gives 0x04 and decoding goes on to 0x45.
INSTANTIATE_TEST_SUITE_P(
    Table, Modes,
    testing::Values(
        CommandCase{"PlainLinesOfXxd", {"-p"}, "41424344\n4546\n", "ABCDEF", "", 0},
        CommandCase{"PlainHandTyped", {"-p"}, "DE AD BE EF\n", "\xde\xad\xbe\xef", "", 0},
        CommandCase{"PlainOddLastDigitDropped", {"-p"}, "41 42 4", "AB", "", 0},
        CommandCase{"PlainFile", {"-p", "AB"}, "", "AB", "", 0},
        CommandCase{"PlainPairAcrossFiles", {"-p", "HALF", "-"}, "1", "A", "", 0},
        CommandCase{"StrictGoodUnits", {"-s"}, "41 42\n43\t44\r", "ABCD", "", 0},
        CommandCase{"StrictEmpty", {"-s"}, "", "", "", 0},
        CommandCase{"StrictNoFinalSeparator", {"-s"}, "41 42", "AB", "", 0},
        CommandCase{"StrictCarriageReturnLineFeed",
                    {"-s"},
                    "41\r\n42\r\n",
                    "A",
                    kStdin + "offset 3: unexpected byte 0x0a\n",
                    65},
        CommandCase{"StrictDoubleSpace", {"-s"}, "41  42", "A", kStdin + "offset 3: unexpected byte 0x20\n", 65},
        CommandCase{"StrictNoSeparators", {"-s"}, "414243", "A", kStdin + "offset 2: unexpected byte 0x34\n", 65},
        CommandCase{"StrictPrefix", {"-s"}, "41 0x42", "A", kStdin + "offset 4: unexpected byte 0x78\n", 65},
        CommandCase{"StrictSingleDigit", {"-s"}, "41 4\n", "A", kStdin + "offset 4: unexpected byte 0x0a\n", 65},
        CommandCase{
            "StrictHalfPairAtTheEnd", {"-s"}, "41 4", "A", kStdin + "offset 3: unpaired digit 0x34 at the end\n", 65},
        CommandCase{"StrictPlainGood", {"-ps"}, "4142 43\n4 4\r\n", "ABCD", "", 0},
        CommandCase{"StrictPlainOther", {"-p", "-s"}, "41:42", "A", kStdin + "offset 2: unexpected byte 0x3a\n", 65},
        CommandCase{"StrictPlainVerticalTab", {"-ps"}, "4\v1", "", kStdin + "offset 1: unexpected byte 0x0b\n", 65},
        CommandCase{"StrictPlainOddDigit",
                    {"-ps"},
                    "41 42 4\n",
                    "AB",
                    kStdin + "offset 6: unpaired digit 0x34 at the end\n",
                    65},
        CommandCase{"StrictOffsetWithinTheFile",
                    {"-s", "AB", "BAD", "AB"},
                    "",
                    "ABCD",
                    "qvunhex: BAD: offset 7: unexpected byte 0x67\n",
                    65},
        CommandCase{"StrictStandardInputByName",
                    {"-s", "AB", "-"},
                    "4x",
                    "AB",
                    kStdin + "offset 1: unexpected byte 0x78\n",
                    65},
        CommandCase{"StrictFirstFailureCounts",
                    {"-s", "MISSING", "BAD"},
                    "",
                    "CD",
                    "qvunhex: MISSING: No such file or directory\nqvunhex: BAD: offset 7: unexpected byte 0x67\n",
                    2},
        CommandCase{"StrictUnpairedDigitOfAnEarlierFile",
                    {"-ps", "AB", "HALF", "EMPTY"},
                    "",
                    "AB",
                    "qvunhex: HALF: offset 0: unpaired digit 0x34 at the end\n",
                    65},
        CommandCase{"StrictPairAcrossFiles", {"-s", "HALF", "-"}, "1 42", "AB", "", 0},
        CommandCase{"LenientBadFileDecodes", {"AB", "BAD"}, "", "ABCD\x04\x45", "", 0},
        // The offset of a byte out of place counts every read before it. Units decode up to
        // the last pair complete before the byte: (offset + 1) / 3 of them.
        CommandCase{"StrictUnitsInTheFirstRead", {"-s", "U8K"}, "", std::string(2731, 'A'),
                    "qvunhex: U8K: offset 8192: unexpected byte 0x67\n", 65},
        CommandCase{"StrictUnitsAfterAFullOutputBlock", {"-s", "UOUT"}, "", std::string(8192, 'A'),
                    "qvunhex: UOUT: offset 24576: unexpected byte 0x67\n", 65},
        CommandCase{"StrictUnitsAtTheFirstReadsLastByte", {"-s", "ULAST"}, "", std::string(43690, 'A'),
                    "qvunhex: ULAST: offset 131071: unexpected byte 0x67\n", 65},
        CommandCase{"StrictUnitsAtTheSecondReadsFirstByte", {"-s", "U128K"}, "", std::string(43691, 'A'),
                    "qvunhex: U128K: offset 131072: unexpected byte 0x67\n", 65},
        CommandCase{"StrictUnitsAtTheNinthReadsFirstByte", {"-s", "U1M"}, "", std::string(349525, 'A'),
                    "qvunhex: U1M: offset 1048576: unexpected byte 0x67\n", 65},
        CommandCase{"StrictUnitsAfterAFileOfManyReads", {"-s", "U1M", "AB"}, "", std::string(349525, 'A'),
                    "qvunhex: U1M: offset 1048576: unexpected byte 0x67\n", 65},
        CommandCase{"StrictUnitsThroughAPipe", {"-s"}, boundaryText({"", 1 << 20, false}), std::string(349525, 'A'),
                    kStdin + "offset 1048576: unexpected byte 0x67\n", 65},
        CommandCase{"StrictPlainInTheFirstRead", {"-ps", "P8K"}, "", std::string(4096, 'A'),
                    "qvunhex: P8K: offset 8192: unexpected byte 0x67\n", 65},
        CommandCase{"StrictPlainAfterAFullOutputBlock", {"-ps", "POUT"}, "", std::string(8192, 'A'),
                    "qvunhex: POUT: offset 16384: unexpected byte 0x67\n", 65},
        CommandCase{"StrictPlainAtTheFirstReadsLastByte", {"-ps", "PLAST"}, "", std::string(65535, 'A'),
                    "qvunhex: PLAST: offset 131071: unexpected byte 0x67\n", 65},
        CommandCase{"StrictPlainAtTheSecondReadsFirstByte", {"-ps", "P128K"}, "", std::string(65536, 'A'),
                    "qvunhex: P128K: offset 131072: unexpected byte 0x67\n", 65},
        CommandCase{"StrictPlainAtTheNinthReadsFirstByte", {"-ps", "P1M"}, "", std::string(524288, 'A'),
                    "qvunhex: P1M: offset 1048576: unexpected byte 0x67\n", 65},
        CommandCase{"StrictPlainThroughAPipe", {"-ps"}, boundaryText({"", 1 << 20, true}), std::string(524288, 'A'),
                    kStdin + "offset 1048576: unexpected byte 0x67\n", 65}),
    CaseName());

}  // namespace
