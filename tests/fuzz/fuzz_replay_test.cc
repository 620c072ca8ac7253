// Every committed seed and every input that ever crashed a fuzz target, through the same checks.
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/fuzz_checks.h"

namespace {

struct FuzzTarget {
  const char* name;
  void (*check)(const uint8_t*, size_t);
};

// Names the case in test listings rather than dumping its bytes.
void PrintTo(const FuzzTarget& c, std::ostream* os) { *os << c.name; }

#ifdef QV_REPLAY_LINK_RECORDS
const FuzzTarget kTargets[] = {
    {"link_records", checkLinkRecords},
    {"warc", checkWarcRecords},
};
#elif defined(QV_REPLAY_BROWSER)
const FuzzTarget kTargets[] = {
    {"browser", checkBrowserTokenizer},
};
#else
const FuzzTarget kTargets[] = {
    {"scanner", checkScanner},
    {"structure", checkStructure},
    {"text_arena", checkTextArena},
    {"unhex", checkUnhex},
    {"url", checkUrl},
};
#endif

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d))
      if (entry->d_name[0] != '.') files.push_back(dir + "/" + entry->d_name);
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzReplay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplay, SeedsAndCrashesPassTheChecks) {
  const std::string base = std::string(QV_FUZZ_DIR) + "/";
  const std::vector<std::string> seeds = filesIn(base + "corpus/" + GetParam().name);
  ASSERT_FALSE(seeds.empty()) << "no seed corpus for " << GetParam().name;
  std::vector<std::string> inputs = seeds;
  const std::vector<std::string> crashes = filesIn(base + "crashes/" + GetParam().name);
  inputs.insert(inputs.end(), crashes.begin(), crashes.end());
  for (const std::string& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed check aborts, naming the input.
    setCheckedInputName(path.c_str());
    static const uint8_t none = 0;  // libFuzzer never hands over a null pointer, not even for no bytes
    GetParam().check(bytes.empty() ? &none : reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  setCheckedInputName(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& named) { return std::string(named.param.name); });

}  // namespace
