// A profile-guided build (QV_PGO=ON): the training's counts are the ones this build's objects
// look for. Counts under other names would leave the programs unoptimised, and GCC silent.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/ship/shell.h"
#include "tests/support/run_program.h"

namespace {

const std::string kBinaryDir = QV_BINARY_DIR;
const std::string kProfileDir = QV_PGO_PROFILE_DIR;
const std::string kGcovDump = QV_GCOV_DUMP;

// GCC names a count file after its object, the path from the build folder with '#' for '/'.
std::string objectOf(std::string countFile) {
  countFile.resize(countFile.size() - std::string(".gcda").size());
  for (char& c : countFile)
    if (c == '#') c = '/';
  return countFile + ".o";
}

TEST(ProfileGuided, EveryCountFileNamesAnObjectOfThisBuild) {
  const ProgramRun listing = runShell("cd " + shellQuote(kProfileDir) + " && ls");
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  std::istringstream names(listing.out);
  bool linksMain = false, unhexMain = false;
  for (std::string name; std::getline(names, name);) {
    ASSERT_GT(name.size(), 5u);
    ASSERT_EQ(name.compare(name.size() - 5, 5, ".gcda"), 0) << name;
    EXPECT_EQ(runShell("test -f " + shellQuote(kBinaryDir + "/" + objectOf(name))).exitCode, 0) << name;
    linksMain |= objectOf(name) == "links/driver/CMakeFiles/qvlinks.dir/main.cc.o";
    unhexMain |= objectOf(name) == "unhex/CMakeFiles/qvunhex.dir/main.cc.o";
  }
  // Both programs ran in the training.
  EXPECT_TRUE(linksMain);
  EXPECT_TRUE(unhexMain);
}

struct TrainedMode {
  const char* mode;
  const char* object;  // from the build folder, without .o
};

void PrintTo(const TrainedMode& row, std::ostream* os) { *os << row.mode; }

class Training : public testing::TestWithParam<TrainedMode> {};

// A run that succeeds and yet never reaches a mode's code (an archive with no page in it, a
// file the option skips) trains nothing: that mode would ship as if never profiled. The time
// profiler's counter of a function is the order of its first call, 0 for never called.
TEST_P(Training, RanTheCodeOfEachMode) {
  std::string name = GetParam().object;
  for (char& c : name)
    if (c == '/') c = '#';
  const ProgramRun dump = runShell(shellQuote(kGcovDump) + " -l " + shellQuote(kProfileDir + "/" + name + ".gcda") +
                                   " | grep -A1 'COUNTERS time_profiler' | awk '$NF ~ /^[1-9]/ { ran++ } END { print ran + 0 }'");
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_NE(dump.out, "0\n") << GetParam().object;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Training,
    testing::Values(TrainedMode{"Default", "links/markup/CMakeFiles/qvmarkup.dir/scanner.cc"},
                    TrainedMode{"Resolved", "links/url/CMakeFiles/qvurl.dir/url_parser.cc"},
                    TrainedMode{"Browser", "links/browser/CMakeFiles/qvbrowser.dir/browser_scan.cc"},
                    TrainedMode{"BrowserDecoding", "links/browser_text/CMakeFiles/qvbrowsertext.dir/text_decoder.cc"},
                    TrainedMode{"Json", "links/output/CMakeFiles/qvoutput.dir/json_string.cc"},
                    TrainedMode{"Archive", "links/warc/CMakeFiles/qvwarc.dir/read_warc.cc"},
                    TrainedMode{"GzipMembers", "links/warc/CMakeFiles/qvwarc.dir/gzip_members.cc"},
                    TrainedMode{"ContentCoding", "links/warc/CMakeFiles/qvwarc.dir/content_coding.cc"},
                    TrainedMode{"Chunked", "links/warc/CMakeFiles/qvwarc.dir/chunked_body.cc"},
                    TrainedMode{"Unhex", "unhex/CMakeFiles/qvunhexcore.dir/unit_cursor.cc"},
                    TrainedMode{"UnhexPlain", "unhex/CMakeFiles/qvunhexcore.dir/plain_cursor.cc"}),
    [](const testing::TestParamInfo<TrainedMode>& row) { return std::string(row.param.mode); });

}  // namespace
