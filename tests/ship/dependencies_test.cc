// The Makefile's dependency step as it meets machines other than a full Debian one: one with
// everything but no apt or dpkg, one short of a tool, one where apt-get would install it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "tests/ship/shell.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

const std::string kSourceDir = QV_SOURCE_DIR;

// The commands of this machine's PATH, as symbolic links in one directory, less those
// named in `dropped`: the same machine without them. The first of a name on PATH wins.
std::string pathWithout(const std::string& name, const std::set<std::string>& dropped) {
  const std::string bin = freshDir("path-" + name);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  for (size_t from = 0; from <= path.size();) {
    size_t to = path.find(':', from);
    if (to == std::string::npos) to = path.size();
    const std::string dir = path.substr(from, to - from);
    from = to + 1;
    std::error_code error;
    if (dir.empty() || !fs::is_directory(dir, error)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
      const std::string command = entry.path().filename();
      if (dropped.count(command) || fs::is_directory(entry.path(), error)) continue;
      fs::create_symlink(entry.path(), bin + "/" + command, error);  // taken already: an earlier one wins
    }
  }
  return bin;
}

// Where the package tools live, Debian's install is one apt-get away; these take them away.
const std::set<std::string> kNoApt = {"apt", "apt-get", "apt-cache", "dpkg-query"};

std::set<std::string> noAptAnd(std::set<std::string> more) {
  more.insert(kNoApt.begin(), kNoApt.end());
  return more;
}

// make would look for the jobserver of the make that runs ctest.
ProgramRun runInTree(const std::string& bin, const std::string& command) {
  return runShell("cd " + shellQuote(kSourceDir) + " && unset MAKEFLAGS MFLAGS MAKELEVEL && PATH=" + shellQuote(bin) +
                  " && " + command);
}

TEST(Dependencies, EverythingPresentNeedsNoAptNorDpkg) {
  const std::string bin = pathWithout("no-apt", kNoApt);
  // What `make` and `make test` run first.
  for (const char* step : {"make deps", "make test-deps"}) {
    SCOPED_TRACE(step);
    const ProgramRun run = runInTree(bin, step);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(run.exitCode, 0);
  }
}

struct MissingCase {
  const char* name;
  std::set<std::string> dropped;
  const char* groups;
  const char* message;
};

void PrintTo(const MissingCase& row, std::ostream* os) { *os << row.name; }

class Missing : public testing::TestWithParam<MissingCase> {};

TEST_P(Missing, IsNamedInOneMessageWhereNoAptGetCanInstallIt) {
  const MissingCase& row = GetParam();
  const ProgramRun run =
      runInTree(pathWithout(row.name, noAptAnd(row.dropped)), std::string("sh scripts/install-deps ") + row.groups);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, std::string("install-deps: ") + row.message + "; no apt-get here to install them\n");
  EXPECT_EQ(run.exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, Missing,
    testing::Values(
        MissingCase{"xxd", {"xxd"}, "docs", "missing: xxd (Debian packages: xxd)"},
        // One package brings both; it is named once.
        MissingCase{"man", {"man", "lexgrog"}, "build docs", "missing: man, lexgrog (Debian packages: man-db)"},
        MissingCase{"clang",
                    {"clang++"},
                    "fuzz",
                    "missing: clang++, clang's libFuzzer runtime (Debian packages: clang libclang-rt-14-dev)"},
        // Without pkg-config no library can be told present.
        MissingCase{"pkg-config",
                    {"pkg-config"},
                    "build",
                    "missing: pkg-config, the pkg-config module apr-1, the pkg-config module icu-uc, "
                    "the pkg-config module gtest_main, the pkg-config module zlib, the pkg-config module "
                    "libdeflate, the pkg-config module libbrotlidec (Debian packages: pkg-config "
                    "libapr1-dev libicu-dev libgtest-dev zlib1g-dev libdeflate-dev libbrotli-dev)"}),
    [](const testing::TestParamInfo<MissingCase>& row) {
      std::string name = row.param.name;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

TEST(Dependencies, TheMakefileStopsAtTheMessage) {
  const ProgramRun run = runInTree(pathWithout("no-cmake", noAptAnd({"cmake"})), "make test");
  EXPECT_EQ(run.err.find("install-deps: missing: cmake (Debian packages: cmake); no apt-get here to install them\n"),
            0u)
      << run.err;
  EXPECT_EQ(run.err.find("install-deps:", 1), std::string::npos) << run.err;
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.exitCode, 127);
}

// An apt-get that only writes down what it was asked, and a sudo that only runs it.
std::string recordingApt(const std::string& bin, const std::string& log) {
  const std::string apt = bin + "/apt-get";
  const std::string sudo = bin + "/sudo";
  std::error_code error;
  fs::remove(apt, error);
  fs::remove(sudo, error);
  writeScratchFile(fs::relative(apt, scratchDir()), "#!/bin/sh\necho \"$*\" >>" + shellQuote(log) + "\n");
  writeScratchFile(fs::relative(sudo, scratchDir()), "#!/bin/sh\nexec \"$@\"\n");
  fs::permissions(apt, fs::perms::owner_all, fs::perm_options::add);
  fs::permissions(sudo, fs::perms::owner_all, fs::perm_options::add);
  return bin;
}

TEST(Dependencies, AptGetInstallsOnlyThePackagesOfWhatIsMissing) {
  const std::string log = scratchDir() + "/apt-get.log";
  const std::string bin = recordingApt(pathWithout("apt-xxd", {"xxd", "sudo", "apt-get"}), log);
  const ProgramRun run = runInTree(bin, "sh scripts/install-deps build docs");
  EXPECT_EQ(run.out, "Installing: xxd\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(readFile(log), "update -qq\ninstall -y -qq --no-install-recommends xxd\n");
}

}  // namespace
