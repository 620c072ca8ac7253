// The Debian package as `make package` builds it: its files, its control
// fields, and dependencies found from the libraries the programs link.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/ship/shell.h"
#include "tests/support/run_program.h"

namespace {

const std::string kBinaryDir = QV_BINARY_DIR;

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \n") - first + 1);
}

// The package names of a Depends field, without their versions.
std::set<std::string> dependedPackages(const std::string& depends) {
  std::set<std::string> names;
  std::istringstream in(depends);
  for (std::string item; std::getline(in, item, ',');) {
    const std::string entry = trimmed(item);
    names.insert(entry.substr(0, entry.find_first_of(" (")));
  }
  return names;
}

struct ControlField {
  const char* name;
  std::string value;
};

// One test, since building the package is the slow part and ctest runs every test
// in a process of its own.
TEST(Package, HoldsTheProgramsAndPagesAndDependsOnTheirLibraries) {
#ifdef QV_SANITIZED
  GTEST_SKIP() << "a sanitized build is not what the package ships";
#endif
  ASSERT_EQ(missingTool("dpkg-shlibdeps", "package") + missingTool("file", "package"), "");
  const std::string dir = freshDir("package");
  // Into a directory of its own, so the build tree gains no package and no temporary tree.
  const ProgramRun cpack = runShell("cd " + shellQuote(dir) + " && " + shellQuote(QV_CPACK_PATH) + " -G DEB --config " +
                                    shellQuote(kBinaryDir + "/CPackConfig.cmake") + " -B " + shellQuote(dir));
  ASSERT_EQ(cpack.exitCode, 0) << cpack.out << cpack.err;

  const std::string architecture = trimmed(runShell("dpkg --print-architecture").out);
  const std::string deb = dir + "/qvtools_" QV_VERSION "_" + architecture + ".deb";
  const ProgramRun contents =
      runShell("dpkg-deb -c " + shellQuote(deb) + " | awk '{ print $6, $1, $2 }' | LC_ALL=C sort");
  ASSERT_EQ(contents.exitCode, 0) << contents.err;
  EXPECT_EQ(contents.out,
            "./usr/ drwxr-xr-x root/root\n"
            "./usr/bin/ drwxr-xr-x root/root\n"
            "./usr/bin/qvlinks -rwxr-xr-x root/root\n"
            "./usr/bin/qvunhex -rwxr-xr-x root/root\n"
            "./usr/share/ drwxr-xr-x root/root\n"
            "./usr/share/man/ drwxr-xr-x root/root\n"
            "./usr/share/man/man1/ drwxr-xr-x root/root\n"
            "./usr/share/man/man1/qvlinks.1.gz -rw-r--r-- root/root\n"
            "./usr/share/man/man1/qvunhex.1.gz -rw-r--r-- root/root\n");

  for (const ControlField& field : {ControlField{"Package", "qvtools"}, ControlField{"Version", QV_VERSION},
                                    ControlField{"Architecture", architecture}, ControlField{"Section", "utils"}}) {
    EXPECT_EQ(trimmed(runShell("dpkg-deb -f " + shellQuote(deb) + " " + field.name).out), field.value) << field.name;
  }
  const std::string depends = runShell("dpkg-deb -f " + shellQuote(deb) + " Depends").out;
  EXPECT_EQ(dependedPackages(depends),
            (std::set<std::string>{"libapr1", "libbrotli1", "libc6", "libdeflate0", "libicu72", "zlib1g"}))
      << depends;

  // The packed programs, stripped on the way in, still run.
  const std::string unpacked = dir + "/unpacked";
  const ProgramRun extract = runShell("dpkg-deb -x " + shellQuote(deb) + " " + shellQuote(unpacked));
  ASSERT_EQ(extract.exitCode, 0) << extract.err;
  const ProgramRun version = runProgram({unpacked + "/usr/bin/qvlinks", "-V"});
  EXPECT_EQ(version.out, "\nThis is Quorvel " QV_VERSION " win");
  const ProgramRun bytes = runWithStdin({unpacked + "/usr/bin/qvunhex"}, "4f 4b\n");
  EXPECT_EQ(bytes.out, "OK");
}

}  // namespace
