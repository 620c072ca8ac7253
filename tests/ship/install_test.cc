// A staged install, done the ways the README and packagers do it: the two
// programs and their pages land where they belong, and nothing else does.
#include <gtest/gtest.h>

#include <string>

#include "tests/ship/shell.h"
#include "tests/support/run_program.h"

namespace {

const std::string kSourceDir = QV_SOURCE_DIR;
const std::string kBinaryDir = QV_BINARY_DIR;

struct InstallCase {
  const char* name;
  // The command and where the tree lands, with @STAGE@ for the staging directory. The
  // prefixes lie inside it too, so an install that lost its DESTDIR cannot reach /usr.
  std::string command;
  std::string root;
};

void PrintTo(const InstallCase& row, std::ostream* os) { *os << row.name; }

std::string expand(std::string text, const std::string& stage, bool quote) {
  const std::string mark = "@STAGE@";
  for (size_t at; (at = text.find(mark)) != std::string::npos;)
    text.replace(at, mark.size(), quote ? shellQuote(stage) : stage);
  return text;
}

class Install : public testing::TestWithParam<InstallCase> {};

TEST_P(Install, PutsTheProgramsInBinAndThePagesInManOne) {
  const InstallCase& row = GetParam();
  const std::string stage = freshDir(std::string("install-") + row.name);
  // make would look for the jobserver of the make that runs ctest.
  const std::string setup = "cd " + shellQuote(kSourceDir) + " && unset MAKEFLAGS MFLAGS MAKELEVEL && ";
  const ProgramRun install = runShell(setup + expand(row.command, stage, true));
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

  const std::string root = expand(row.root, stage, false);
  const ProgramRun tree =
      runShell("cd " + shellQuote(root) + " && find . -mindepth 1 -printf '%P %y %m\\n' | LC_ALL=C sort");
  EXPECT_EQ(tree.out,
            "bin d 755\n"
            "bin/qvlinks f 755\n"
            "bin/qvunhex f 755\n"
            "share d 755\n"
            "share/man d 755\n"
            "share/man/man1 d 755\n"
            "share/man/man1/qvlinks.1.gz f 644\n"
            "share/man/man1/qvunhex.1.gz f 644\n");
  const ProgramRun everything = runShell("find " + shellQuote(stage) + " ! -type d | wc -l");
  EXPECT_EQ(everything.out, "4\n") << "files installed outside " << root;

  const ProgramRun version = runProgram({root + "/bin/qvlinks", "-V"});
  EXPECT_EQ(version.out, "\nThis is Quorvel " QV_VERSION " win");
  EXPECT_EQ(version.exitCode, 0);
  const ProgramRun bytes = runWithStdin({root + "/bin/qvunhex"}, "41 42\n");
  EXPECT_EQ(bytes.out, "AB");
  EXPECT_EQ(bytes.exitCode, 0);
  for (const char* page : {"qvlinks.1", "qvunhex.1"}) {
    const ProgramRun text = runShell("gzip -dc " + shellQuote(root + "/share/man/man1/" + page + ".gz"));
    EXPECT_EQ(text.out, readFile(std::string(QV_BINARY_DIR) + "/man/" + page)) << page;
  }
}

const std::string kCmakeInstall = shellQuote(QV_CMAKE_PATH) + " --install " + shellQuote(kBinaryDir);
// make install ships the folder SHIP names; the suite's own build is complete, and -o ship
// keeps make from configuring and building it as the profile-guided one.
const std::string kMakeInstall = "make -s -o ship install SHIP=" + shellQuote(kBinaryDir);

INSTANTIATE_TEST_SUITE_P(
    Ways, Install,
    testing::Values(InstallCase{"CmakePrefix", kCmakeInstall + " --prefix @STAGE@/prefix", "@STAGE@/prefix"},
                    InstallCase{"CmakeDestdir", "DESTDIR=@STAGE@/root " + kCmakeInstall + " --prefix @STAGE@/usr",
                                "@STAGE@/root@STAGE@/usr"},
                    InstallCase{"MakePrefix", kMakeInstall + " PREFIX=@STAGE@/prefix", "@STAGE@/prefix"},
                    InstallCase{"MakeDestdir", kMakeInstall + " DESTDIR=@STAGE@/root PREFIX=@STAGE@/usr",
                                "@STAGE@/root@STAGE@/usr"}),
    [](const testing::TestParamInfo<InstallCase>& row) { return std::string(row.param.name); });

}  // namespace
