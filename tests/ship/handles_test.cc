// The handles a contributor reaches for: the CMake presets and the attributes
// that keep byte-exact inputs away from line-end conversion.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>

#include "tests/ship/shell.h"
#include "tests/support/run_program.h"

namespace {

const std::string kSourceDir = QV_SOURCE_DIR;
const std::string kCmake = shellQuote(QV_CMAKE_PATH);

// The names `cmake --list-presets=all` lists under "Available <kind> presets:".
std::set<std::string> listedPresets(const std::string& listing, const std::string& kind) {
  std::set<std::string> names;
  std::istringstream in(listing);
  bool inKind = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Available ", 0) == 0) {
      inKind = line == "Available " + kind + " presets:";
      continue;
    }
    const size_t open = line.find('"');
    if (!inKind || open == std::string::npos) continue;
    names.insert(line.substr(open + 1, line.find('"', open + 1) - open - 1));
  }
  return names;
}

class PresetKind : public testing::TestWithParam<const char*> {};

TEST_P(PresetKind, OffersDevReleaseAndAsan) {
  const ProgramRun listing = runShell("cd " + shellQuote(kSourceDir) + " && " + kCmake + " --list-presets=all");
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  EXPECT_EQ(listedPresets(listing.out, GetParam()), (std::set<std::string>{"asan", "dev", "release"})) << listing.out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PresetKind, testing::Values("configure", "build", "test", "workflow"),
                         [](const testing::TestParamInfo<const char*>& row) { return std::string(row.param); });

struct PresetCase {
  const char* name;
  const char* tool;   // a compiler the preset names, or ""
  const char* group;  // the install-deps group that brings it
};

void PrintTo(const PresetCase& row, std::ostream* os) { *os << row.name; }

class ConfigurePreset : public testing::TestWithParam<PresetCase> {};

// Configured into a scratch directory, so a developer's own preset build is left alone.
TEST_P(ConfigurePreset, ConfiguresWithoutWarnings) {
  const PresetCase& row = GetParam();
  if (*row.tool) {
    ASSERT_EQ(missingTool(row.tool, row.group), "");
  }
  const std::string dir = freshDir(std::string("preset-") + row.name);
  const ProgramRun configure =
      runShell("cd " + shellQuote(kSourceDir) + " && " + kCmake + " --preset " + row.name + " -B " + shellQuote(dir));
  ASSERT_EQ(configure.exitCode, 0) << configure.out << configure.err;
  EXPECT_EQ(configure.err, "");
  EXPECT_EQ(configure.out.find("Warning"), std::string::npos) << configure.out;
  if (std::string(row.name) == "dev") {
    // What editors and clang tools read; it must name the sources of both programs.
    const std::string commands = readFile(dir + "/compile_commands.json");
    EXPECT_NE(commands.find("links/driver/main.cc"), std::string::npos);
    EXPECT_NE(commands.find("unhex/main.cc"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Presets, ConfigurePreset,
                         testing::Values(PresetCase{"dev", "", ""}, PresetCase{"release", "", ""},
                                         PresetCase{"asan", "clang++", "fuzz"}),
                         [](const testing::TestParamInfo<PresetCase>& row) { return std::string(row.param.name); });

// Every fuzz target is run by make fuzz, with a dictionary, seeds and a folder for its findings
// in the tree: libFuzzer run by hand on a folder that a clean clone lacks stops at once.
TEST(FuzzTargets, EachHasItsDictionaryCorpusAndCrashFolderAndIsRun) {
  const std::string fuzz = kSourceDir + "/fuzz";
  const ProgramRun targets = runShell("cd " + shellQuote(fuzz) + " && ls *_target.cc");
  ASSERT_EQ(targets.exitCode, 0) << targets.err;
  const std::string run = readFile(fuzz + "/run");
  const std::string mark = "targets=${FUZZ_TARGETS:-";
  const size_t from = run.find(mark) + mark.size();
  ASSERT_GE(from, mark.size());
  const std::string defaults = " " + run.substr(from, run.find('}', from) - from) + " ";
  std::istringstream names(targets.out);
  int count = 0;
  for (std::string file; std::getline(names, file); ++count) {
    const std::string name = file.substr(0, file.size() - std::string("_target.cc").size());
    SCOPED_TRACE(name);
    EXPECT_NE(defaults.find(" " + name + " "), std::string::npos) << defaults;
    const ProgramRun check = runShell("cd " + shellQuote(fuzz) + " && test -s " + name + ".dict && test -d crashes/" +
                                      name + " && test -n \"$(ls -A corpus/" + name + ")\"");
    EXPECT_EQ(check.exitCode, 0);
  }
  EXPECT_GT(count, 0);
}

struct AttributeCase {
  const char* path;
  const char* text;  // what `git check-attr text` answers
};

void PrintTo(const AttributeCase& row, std::ostream* os) { *os << row.path; }

class LineEnds : public testing::TestWithParam<AttributeCase> {};

TEST_P(LineEnds, ConvertTextButNeverByteExactInputs) {
  if (runShell("git -C " + shellQuote(kSourceDir) + " rev-parse --is-inside-work-tree").exitCode != 0)
    GTEST_SKIP() << "not a git work tree";
  const ProgramRun attribute =
      runShell("git -C " + shellQuote(kSourceDir) + " check-attr text -- " + shellQuote(GetParam().path));
  ASSERT_EQ(attribute.exitCode, 0) << attribute.err;
  EXPECT_EQ(attribute.out, std::string(GetParam().path) + ": text: " + GetParam().text + "\n");
}

// Paths need not exist: the attributes are what a file put there would get.
INSTANTIATE_TEST_SUITE_P(Paths, LineEnds,
                         testing::Values(AttributeCase{"fuzz/corpus/unhex/crlf-lines", "unset"},
                                         AttributeCase{"fuzz/crashes/scanner/crash-0", "unset"},
                                         AttributeCase{"tests/unhex/data/crlf.hex", "unset"},
                                         AttributeCase{"examples/page.html", "unset"},
                                         AttributeCase{"examples/greeting.hex", "unset"},
                                         AttributeCase{"links/driver/main.cc", "auto"}, AttributeCase{"man/qvlinks.1", "auto"},
                                         AttributeCase{"examples/demo", "auto"}),
                         [](const testing::TestParamInfo<AttributeCase>& row) {
                           std::string name;
                           for (const char* c = row.param.path; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
