// The manual pages as readers meet them: formatted without a warning, laid out
// in the usual sections, fitting a terminal, and with every example true.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ship/shell.h"
#include "tests/support/run_program.h"

namespace {

// The pages as the build configures them with its version: what is installed.
std::string pagePath(const std::string& program) { return std::string(QV_BINARY_DIR) + "/man/" + program + ".1"; }

// What `man -l` shows on an 80-column UTF-8 terminal, without bold or underline.
ProgramRun renderPage(const std::string& program) {
  return runShell("LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING= man -l " + shellQuote(pagePath(program)));
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t codePoints(const std::string& line) {
  size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

// An example as printed: "$ " lines are commands, the lines after them what the
// commands print. It runs from its "$ " line to a blank or a less indented line.
struct Example {
  std::string commands;
  std::string output;
  std::string firstCommand;
};

std::vector<Example> examplesIn(const std::string& rendered) {
  std::vector<Example> examples;
  bool inExample = false;
  size_t indent = 0;
  for (const std::string& line : linesOf(rendered)) {
    const size_t lead = line.find_first_not_of(' ');
    const bool blank = lead == std::string::npos;
    if (inExample && (blank || lead < indent)) inExample = false;
    if (!inExample) {
      if (blank || line.compare(lead, 2, "$ ") != 0) continue;
      examples.emplace_back();
      inExample = true;
      indent = lead;
    }
    Example& example = examples.back();
    const std::string text = line.substr(indent);
    if (text.compare(0, 2, "$ ") == 0) {
      example.commands += text.substr(2) + "\n";
      if (example.firstCommand.empty()) example.firstCommand = text.substr(2);
    } else {
      example.output += text + "\n";
    }
  }
  return examples;
}

// The source lines between .EX and .EE, each block joined.
std::vector<std::string> exampleSources(const std::string& source) {
  std::vector<std::string> blocks;
  bool inBlock = false;
  for (const std::string& line : linesOf(source)) {
    if (line == ".EX") {
      blocks.emplace_back();
      inBlock = true;
    } else if (line == ".EE") {
      inBlock = false;
    } else if (inBlock) {
      blocks.back() += line + "\n";
    }
  }
  return blocks;
}

// The programs under their own names, and curl standing in for the network:
// every URL serves the same small page.
std::string exampleBin() {
  static const std::string dir = [] {
    const std::string bin = freshDir("example-bin");
    const std::string curl = writeScratchFile("example-bin/curl",
                                              "#!/bin/sh\n"
                                              "cat <<'EOF'\n"
                                              "<a href=\"intro.html\">Introduction</a>\n"
                                              "<a href=\"faq.html\">FAQ</a>\n"
                                              "EOF\n");
    if (chmod(curl.c_str(), 0755) != 0 || symlink(QV_QVLINKS_PATH, (bin + "/qvlinks").c_str()) != 0 ||
        symlink(QV_QVUNHEX_PATH, (bin + "/qvunhex").c_str()) != 0)
      ADD_FAILURE() << "could not lay out " << bin;
    return bin;
  }();
  return dir;
}

const char* const kPrograms[] = {"qvlinks", "qvunhex"};

struct ProgramName {
  std::string operator()(const testing::TestParamInfo<const char*>& row) const { return row.param; }
};

class ManPage : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string missing = missingTool("groff", "docs") + missingTool("man", "docs");
    ASSERT_EQ(missing, "");
  }
};

struct Device {
  const char* name;
  const char* options;
};

TEST_P(ManPage, FormatsWithoutWarnings) {
  // groff's default device and the terminal's break lines differently.
  for (const Device& device : {Device{"default", ""}, Device{"utf8", "-Tutf8"}}) {
    SCOPED_TRACE(device.name);
    const ProgramRun lint =
        runShell(std::string("groff -man -ww -z ") + device.options + " " + shellQuote(pagePath(GetParam())));
    EXPECT_EQ(lint.out + lint.err, "");
    EXPECT_EQ(lint.exitCode, 0);
  }
}

TEST_P(ManPage, HasTheUsualSectionsInOrder) {
  const ProgramRun page = renderPage(GetParam());
  ASSERT_EQ(page.exitCode, 0) << page.err;
  std::vector<std::string> headings;
  for (const std::string& line : linesOf(page.out)) {
    if (!line.empty() && line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ ") == std::string::npos)
      headings.push_back(line);
  }
  const std::vector<std::string> expected = {"NAME",        "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                             "ENVIRONMENT", "EXAMPLES", "CAVEATS",     "SEE ALSO"};
  EXPECT_EQ(headings, expected);
}

TEST_P(ManPage, FitsAnEightyColumnTerminal) {
  const ProgramRun page = renderPage(GetParam());
  ASSERT_EQ(page.exitCode, 0) << page.err;
  for (const std::string& line : linesOf(page.out)) EXPECT_LE(codePoints(line), 80u) << line;
}

TEST_P(ManPage, NameLineServesWhatisAndApropos) {
  ASSERT_EQ(missingTool("lexgrog", "docs"), "");
  const ProgramRun entry = runShell("lexgrog " + shellQuote(pagePath(GetParam())));
  EXPECT_EQ(entry.exitCode, 0) << entry.out << entry.err;
  EXPECT_NE(entry.out.find(std::string("\"") + GetParam() + " - "), std::string::npos) << entry.out;
}

// A plain "-" or "'" in an example becomes a hyphen or a curly quote on many
// terminals, and the command a reader copies no longer runs.
TEST_P(ManPage, ExamplesAreWrittenToBeCopied) {
  const std::string source = readFile(pagePath(GetParam()));
  for (const std::string& block : exampleSources(source)) {
    for (size_t i = 0; i < block.size(); ++i) {
      if (block[i] == '\'') ADD_FAILURE() << "a plain ' (write \\(aq) in:\n" << block;
      if (block[i] == '-' && (i == 0 || block[i - 1] != '\\')) ADD_FAILURE() << "a plain - (write \\-) in:\n" << block;
    }
  }
}

TEST_P(ManPage, ExamplesPrintWhatThePageShows) {
  ASSERT_EQ(missingTool("xxd", "docs"), "");
  const ProgramRun page = renderPage(GetParam());
  ASSERT_EQ(page.exitCode, 0) << page.err;
  const std::vector<Example> examples = examplesIn(page.out);
  // Every .EX block must have been found, or it would go unchecked.
  EXPECT_EQ(examples.size(), exampleSources(readFile(pagePath(GetParam()))).size());
  for (size_t i = 0; i < examples.size(); ++i) {
    const Example& example = examples[i];
    SCOPED_TRACE(example.firstCommand);
    const std::string dir = freshDir(std::string(GetParam()) + "-example-" + std::to_string(i));
    // bash for the process substitution; standard error joins the output, as on a terminal.
    const std::string script = "cd " + shellQuote(dir) + " || exit 99\nPATH=" + shellQuote(exampleBin()) +
                               ":$PATH\nexec 2>&1\n" + example.commands;
    const ProgramRun run = runShell(script, "/bin/bash");
    EXPECT_EQ(run.out, example.output);
    EXPECT_EQ(run.exitCode, 0);
  }
}

std::string programPath(const std::string& program) { return program == "qvlinks" ? QV_QVLINKS_PATH : QV_QVUNHEX_PATH; }

// The lines of a section of the page as shown, from its heading to the next one.
std::vector<std::string> sectionOf(const std::string& rendered, const std::string& heading) {
  std::vector<std::string> lines;
  bool inSection = false;
  for (const std::string& line : linesOf(rendered)) {
    if (!line.empty() && line[0] != ' ')
      inSection = line == heading;
    else if (inSection)
      lines.push_back(line);
  }
  return lines;
}

// Every option that -h lists is an entry of its own in OPTIONS, its letter at the
// entry's margin, rather than run into the paragraph of the option before it.
TEST_P(ManPage, GivesEveryOptionOfTheUsageTextAnEntryOfItsOwn) {
  const ProgramRun usage = runProgram({programPath(GetParam()), "-h"});
  const ProgramRun page = renderPage(GetParam());
  ASSERT_EQ(page.exitCode, 0) << page.err;
  const std::vector<std::string> options = sectionOf(page.out, "OPTIONS");
  int listed = 0;
  for (const std::string& line : linesOf(usage.out)) {
    if (line.compare(0, 5, "    -") != 0) continue;
    ++listed;
    const std::string tag = "       -" + line.substr(5, 1);
    int entries = 0;
    for (const std::string& shown : options)
      entries += shown.compare(0, tag.size(), tag) == 0 && (shown.size() == tag.size() || shown[tag.size()] == ' ');
    EXPECT_EQ(entries, 1) << tag;
  }
  EXPECT_GT(listed, 0) << usage.out;
}

// The archive form takes -b, which decides the charset its pages are read in.
TEST(QvlinksPage, ShowsTheArchiveFormWithB) {
  const ProgramRun page = renderPage("qvlinks");
  ASSERT_EQ(page.exitCode, 0) << page.err;
  const std::vector<std::string> synopsis = sectionOf(page.out, "SYNOPSIS");
  EXPECT_NE(std::find(synopsis.begin(), synopsis.end(), "       qvlinks -W [-b] [-l0saj] warc-file ..."),
            synopsis.end());
}

// The version is written once, in the build; a page that named another, or kept a
// placeholder the configuring missed, would tell the reader of a release the wrong one.
TEST_P(ManPage, NamesTheVersionTheProgramPrints) {
  const std::string page = readFile(pagePath(GetParam()));
  EXPECT_NE(page.find("\"qvtools " QV_VERSION "\" \"User Commands\"\n"), std::string::npos);
  const ProgramRun version = runProgram({programPath(GetParam()), "-V"});
  ASSERT_EQ(version.exitCode, 0);
  ASSERT_EQ(version.out.compare(0, 1, "\n"), 0) << version.out;
  EXPECT_NE(page.find(version.out.substr(1)), std::string::npos) << version.out;
  for (size_t at = page.find('@'); at != std::string::npos; at = page.find('@', at + 1)) {
    const size_t end = page.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", at + 1);
    EXPECT_FALSE(end != at + 1 && end != std::string::npos && page[end] == '@') << page.substr(at, end - at + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, ManPage, testing::ValuesIn(kPrograms), ProgramName());

}  // namespace
