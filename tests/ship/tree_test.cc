// The tree as a clone finds it: standing alone, one library a folder, each source compiled once.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ship/shell.h"
#include "tests/support/run_program.h"

namespace {

const std::string kSourceDir = QV_SOURCE_DIR;
const std::string kBinaryDir = QV_BINARY_DIR;

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> trackedFiles() {
  const ProgramRun listing = runShell("cd " + shellQuote(kSourceDir) + " && git ls-files");
  EXPECT_EQ(listing.exitCode, 0) << listing.err;
  std::vector<std::string> files;
  std::istringstream in(listing.out);
  for (std::string line; std::getline(in, line);) files.push_back(line);
  return files;
}

// The sources of the programs, each compiled into exactly one target: executables and tests
// link the libraries. A source compiled twice, or not at all, shows here.
TEST(OneLibraryAFolder, EachProductSourceIsCompiledOnce) {
  const std::string commands = readWhole(kBinaryDir + "/compile_commands.json");
  ASSERT_FALSE(commands.empty()) << "no compile_commands.json in " << kBinaryDir;
  std::map<std::string, int> compiled;
  const std::regex fileField("\"file\": \"([^\"]+)\"");
  for (std::sregex_iterator m(commands.begin(), commands.end(), fileField), end; m != end; ++m) ++compiled[(*m)[1]];
  for (const std::string& file : trackedFiles()) {
    const bool product = file.rfind("links/", 0) == 0 || file.rfind("unhex/", 0) == 0;
    if (!product || file.size() < 3 || file.compare(file.size() - 3, 3, ".cc") != 0) continue;
    EXPECT_EQ(compiled[kSourceDir + "/" + file], 1) << file;
  }
}

// Each folder of links/ that holds sources is one library with a CMakeLists.txt of its own
// (the driver's also makes the program).
TEST(OneLibraryAFolder, EachFolderOfLinksIsOneLibrary) {
  DIR* links = opendir((kSourceDir + "/links").c_str());
  ASSERT_NE(links, nullptr);
  int folders = 0;
  for (dirent* entry; (entry = readdir(links)) != nullptr;) {
    const std::string name = entry->d_name;
    if (name[0] == '.' || entry->d_type != DT_DIR) continue;
    ++folders;
    const std::string lists = readWhole(kSourceDir + "/links/" + name + "/CMakeLists.txt");
    const std::regex library("add_library\\(");
    const auto count = std::distance(std::sregex_iterator(lists.begin(), lists.end(), library), std::sregex_iterator());
    EXPECT_EQ(count, 1) << "links/" << name;
  }
  closedir(links);
  EXPECT_GE(folders, 10);
}

// A clone anywhere builds and tests alone: no tracked file names a path of one machine or
// reads beside the tree. The suites' own data and the fuzzers' inputs are bytes, not paths.
TEST(StandsAlone, NoTrackedFileNamesAPathOutsideTheTree) {
  const std::vector<std::string> outside = {std::string("/wo") + "rk/", std::string("/ho") + "me/",
                                            std::string("../sha") + "red/"};
  const std::vector<std::string> data = {"fuzz/corpus/", "fuzz/crashes/", "tests/data/"};
  int read = 0;
  for (const std::string& file : trackedFiles()) {
    bool isData = false;
    for (const std::string& folder : data) isData |= file.rfind(folder, 0) == 0;
    if (isData) continue;
    const std::string text = readWhole(kSourceDir + "/" + file);
    ++read;
    for (const std::string& path : outside) EXPECT_EQ(text.find(path), std::string::npos) << file << " names " << path;
  }
  EXPECT_GT(read, 100);
}

}  // namespace
