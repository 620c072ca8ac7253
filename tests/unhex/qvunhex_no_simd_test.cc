// QV_NO_SIMD=1 takes the plain loops, QV_SIMD_LIMIT=avx2 and =ssse3 the narrower vectorised
// ones: qvunhex must give the same bytes, messages and exit codes with and without them, on
// texts of every length around the loops' widths (16, 32, 48, 64 and 96 bytes) starting at
// every offset of a read, in each layout and each mode.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/same_bytes.h"

namespace {

const std::string kProgram = QV_QVUNHEX_PATH;

struct Layout {
  const char* name;
  std::vector<std::string> options;
  bool plain;   // digits and white space anywhere, else units of a pair and a separator
  bool strict;  // the text holds nothing out of place
  int line;     // when not 0, plain hex is lines of this many digits, as xxd -p writes
};

const Layout kLayouts[] = {
    {"Units", {}, false, false, 0},
    {"Plain", {"-p"}, true, false, 0},
    {"StrictUnits", {"-s"}, false, true, 0},
    {"StrictPlain", {"-ps"}, true, true, 0},
    // The layouts that -p's wider loops take whole steps of.
    {"PlainXxdLines", {"-p"}, true, false, 60},
    {"UnitsReadPlain", {"-p"}, false, false, 0},
    {"StrictPlainXxdLines", {"-ps"}, true, true, 60},
};

// A text the layout reads, with now and then a byte that lenient reading passes over.
std::string layoutText(const Layout& layout, size_t length, std::mt19937& random) {
  const std::string digits = "0123456789abcdefABCDEF";
  const std::string spaces = " \n\t\r";
  std::string text;
  while (text.size() < length) {
    if (!layout.strict && random() % 29 == 0) {
      text += "g-x\x80\0+"[random() % 6];
    } else if (layout.plain && layout.line != 0) {
      for (int i = 0; i < layout.line; ++i) text += digits[random() % digits.size()];
      text += '\n';
    } else if (layout.plain) {
      text += random() % 5 == 0 ? spaces[random() % spaces.size()] : digits[random() % digits.size()];
    } else {
      text += digits[random() % digits.size()];
      text += digits[random() % digits.size()];
      text += spaces[random() % spaces.size()];
    }
  }
  text.resize(length);
  return text;
}

ProgramRun runWith(const std::vector<std::string>& argv, const char* variable, const std::string& stdinText = "") {
  ProgramInput input;
  input.stdinPieces.push_back(stdinText);
  if (variable != nullptr) input.environment.push_back(variable);
  return runProgram(argv, input);
}

void expectSameRuns(const std::vector<std::string>& argv, const std::string& what, const std::string& stdinText = "") {
  const ProgramRun plain = runWith(argv, "QV_NO_SIMD=1", stdinText);
  for (const char* variable : {static_cast<const char*>(nullptr), "QV_SIMD_LIMIT=avx2", "QV_SIMD_LIMIT=ssse3"}) {
    const ProgramRun wide = runWith(argv, variable, stdinText);
    const std::string where = what + (variable != nullptr ? std::string(", ") + variable : std::string());
    EXPECT_TRUE(sameBytes(plain.out, wide.out)) << where;
    EXPECT_EQ(plain.err, wide.err) << where;
    EXPECT_EQ(plain.exitCode, wide.exitCode) << where;
  }
}

class PlainLoops : public testing::TestWithParam<Layout> {};

// One stream cut into files of 0 to 300 bytes: each file starts a read, so every length
// class of the loops begins at the start of a read, and the stream's phase runs on across them.
TEST_P(PlainLoops, GiveTheSameBytesAtEveryLengthAndOffset) {
  const Layout& layout = GetParam();
  std::mt19937 random(11);
  size_t total = 0;
  for (size_t n = 0; n <= 300; ++n) total += n;
  const std::string stream = layoutText(layout, total, random);
  std::vector<std::string> argv{kProgram};
  argv.insert(argv.end(), layout.options.begin(), layout.options.end());
  size_t at = 0;
  for (size_t n = 0; n <= 300; ++n) {
    argv.push_back(writeScratchFile(std::string(layout.name) + "-" + std::to_string(n) + ".hex", stream.substr(at, n)));
    at += n;
  }
  expectSameRuns(argv, "301 files");
  // One large text through a pipe, in the reads the pipe gives.
  std::vector<std::string> fromStdin{kProgram};
  fromStdin.insert(fromStdin.end(), layout.options.begin(), layout.options.end());
  expectSameRuns(fromStdin, "3 MiB on standard input", layoutText(layout, (3 << 20) + 17, random));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PlainLoops, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& row) { return std::string(row.param.name); });

// Strict reading's stop: one byte out of place at every offset of the first 150, where
// the wide checks look 16 or 48 bytes at a time.
TEST(PlainLoopsInStrictReading, StopAtTheSameByte) {
  for (const Layout& layout : kLayouts) {
    if (!layout.strict) continue;
    std::mt19937 random(12);
    const std::string good = layoutText(layout, 200, random);
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), layout.options.begin(), layout.options.end());
    for (size_t bad = 0; bad < 150; ++bad) {
      std::string text = good;
      text[bad] = 'g';
      expectSameRuns(argv, std::string(layout.name) + ", out of place at " + std::to_string(bad), text);
    }
  }
}

}  // namespace
