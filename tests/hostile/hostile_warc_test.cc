// qvlinks -W on large archives: the records come out, and memory stays within 16 MiB of the
// smallest run plus the largest record it must hold (a page's; others are passed over).
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hostile/memory_bound.h"
#include "tests/support/run_program.h"
#include "tests/support/warc_builder.h"

namespace {

std::string pageOf(size_t links, size_t index) {
  std::string p = "<html><body>\n";
  for (size_t i = 0; i < links; ++i) {
    p += "<p>Some text of the page, and a link: <a href=\"p" + std::to_string(index) + "-" + std::to_string(i) +
         ".html\">link</a></p>\n";
  }
  return p + "</body></html>\n";
}

std::string pageRecord(size_t index, const std::string& body) {
  return responseRecord("https://big.example/" + std::to_string(index) + "/",
                        httpResponse("200 OK", {"Content-Type: text/html"}, body));
}

struct LargeArchive {
  const char* name;
  std::function<std::string()> make;
  uint64_t heldBytes;  // the largest record the reader must hold whole
  size_t links;
};

const LargeArchive kArchives[] = {
    {"ManySmallPagesEachAMember",
     [] {
       std::string a;
       for (size_t i = 0; i < 3000; ++i) a += gzipMember(pageRecord(i, pageOf(100, i)));
       return a;
     },
     64 * 1024, 300000},
    {"ManyPagesInOneMember",
     [] {
       std::string plain;
       for (size_t i = 0; i < 3000; ++i) plain += pageRecord(i, pageOf(100, i));
       return gzipMember(plain);
     },
     64 * 1024, 300000},
    {"LargeImagePassedOver",
     [] {
       const std::string image(48 * kMiB, '\x89');
       return responseRecord("https://big.example/i.png", httpResponse("200 OK", {"Content-Type: image/png"}, image)) +
              pageRecord(1, pageOf(10, 1));
     },
     0, 10},
    {"LargePageInOneMember", [] { return gzipMember(pageRecord(1, pageOf(200000, 1))); }, 20 * kMiB, 200000},
};

class LargeArchives : public ::testing::TestWithParam<LargeArchive> {};

uint64_t baselineBytes() {
  static const uint64_t bytes = [] {
    ProgramInput input;
    input.digestOutput = true;
    return static_cast<uint64_t>(runProgram({QV_QVLINKS_PATH, "-V"}, input).maxRssKilobytes) * 1024;
  }();
  return bytes;
}

TEST_P(LargeArchives, RecordsWithinTheirMemory) {
  const LargeArchive& c = GetParam();
  const std::string path = scratchDir() + "/" + c.name + ".warc";
  {
    // Nothing large stays in this process while the program runs: the child's peak would count it.
    std::string archive = c.make();
    writeScratchFile(std::string(c.name) + ".warc", archive);
  }
  const uint64_t baseline = baselineBytes();
  ProgramInput input;
  input.digestOutput = true;
  const ProgramRun run = runProgram({QV_QVLINKS_PATH, "-W", path}, input);
  unlink(path.c_str());
  EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal;
  EXPECT_EQ(run.err, "");
  // Every link ends its line: the count of lines is the count of line ends, found by size.
  const std::string head = run.outHead;
  EXPECT_EQ(head.substr(0, 20), "https://big.example/");
  size_t lines = 0;
  for (char ch : head) lines += ch == '\n';
  EXPECT_GT(lines, 0u);
  EXPECT_GE(run.outDigest.size, c.links * 30);
  RecordProperty("maxRssKilobytes", static_cast<int>(run.maxRssKilobytes));
  const MemoryBound bound{baseline, 0, 16 * kMiB + c.heldBytes};
  if (kMemoryIsMeasured) {
    EXPECT_LE(static_cast<uint64_t>(run.maxRssKilobytes) * 1024, bound.forInput(0)) << "baseline " << baseline;
  }
}

INSTANTIATE_TEST_SUITE_P(Archives, LargeArchives, ::testing::ValuesIn(kArchives),
                         [](const ::testing::TestParamInfo<LargeArchive>& named) {
                           return std::string(named.param.name);
                         });

}  // namespace
