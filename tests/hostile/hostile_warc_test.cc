// qvlinks -W on large archives: the records come out, and memory stays within 16 MiB of the
// smallest run plus the largest record it must hold (a chunked or coded page's; other pages
// are read as they come, other blocks passed over).
#include <malloc.h>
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

// A record whose body decodes to a gibibyte of text between two links, then a page of ten.
std::string bomb(const std::string& type, const std::string& coding,
                 std::string (*code)(const std::string&, const std::string&, uint64_t, const std::string&)) {
  const std::string unit = "Some text of a page that never seems to end, line after line. ";
  const std::string body =
      code("<html><a href=\"first.html\">", unit, (uint64_t{1} << 30) / unit.size(), "<a href=\"last.html\"></html>");
  return responseRecord("https://big.example/bomb",
                        httpResponse("200 OK", {"Content-Type: " + type, "Content-Encoding: " + coding}, body)) +
         pageRecord(1, pageOf(10, 1));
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
    // A response whose HTTP header never ends: no page, passed over rather than held.
    {"EndlessHttpHeaderPassedOver",
     [] {
       const std::string block = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nX-Long: " + std::string(48 * kMiB, 'a');
       return warcRecord({"WARC-Type: response", "WARC-Target-URI: https://big.example/long",
                          "Content-Type: application/http; msgtype=response"},
                         block) +
              pageRecord(1, pageOf(10, 1));
     },
     0, 10},
    // Without a Content-Type, a body whose first bytes are no HTML is no page: passed over too.
    {"LargeUntypedBodyPassedOver",
     [] {
       return responseRecord("https://big.example/blob", httpResponse("200 OK", {}, std::string(48 * kMiB, '\x01'))) +
              pageRecord(1, pageOf(10, 1));
     },
     0, 10},
    // A page is read as its block comes: what is held is the room a member is first tried in whole.
    {"LargePageInOneMember", [] { return gzipMember(pageRecord(1, pageOf(200000, 1))); }, 8 * kMiB, 200000},
    {"LargePagePlain", [] { return pageRecord(1, pageOf(400000, 1)); }, 0, 400000},
    {"LargeResourcePlain",
     [] {
       return warcRecord({"WARC-Type: resource", "WARC-Target-URI: https://big.example/r/", "Content-Type: text/html"},
                         pageOf(400000, 1));
     },
     0, 400000},
    // A record of four mebibytes in members of a byte each: memory stays flat over them.
    {"ResourceInOneByteMembers",
     [] {
       const std::string block(4 * kMiB, 'z');
       const std::string record = warcRecord(
           {"WARC-Type: resource", "WARC-Target-URI: https://big.example/z.bin", "Content-Type: application/octet-stream"},
           block);
       std::string a;
       for (char c : record) a += gzipMember(std::string(1, c));
       return a + gzipMember(pageRecord(1, pageOf(10, 1)));
     },
     0, 10},
    // The same where the record begins inside a member that holds another: flat all the same.
    {"ResourceBegunMidMemberInOneByteMembers",
     [] {
       const std::string record = warcRecord(
           {"WARC-Type: resource", "WARC-Target-URI: https://big.example/z.bin", "Content-Type: application/octet-stream"},
           std::string(3 * kMiB, 'z'));
       std::string a = gzipMember(pageRecord(0, pageOf(10, 0)) + record.substr(0, 100));
       for (size_t i = 100; i < record.size(); ++i) a += gzipMember(record.substr(i, 1));
       return a + gzipMember(pageRecord(1, pageOf(10, 1)));
     },
     0, 20},
    // A gibibyte of page in a few kilobytes: scanned as it is decoded, its links on either side of it.
    {"PageBombGzip", [] { return bomb("text/html", "gzip", gzipOfRepeated); }, 0, 12},
    {"PageBombBrotli", [] { return bomb("text/html", "br", brotliOfRepeated); }, 0, 12},
    // The same as an image: passed over, never decoded.
    {"ImageBombGzip", [] { return bomb("image/png", "gzip", gzipOfRepeated); }, 0, 10},
    {"ImageBombBrotli", [] { return bomb("image/png", "br", brotliOfRepeated); }, 0, 10},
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
  // Nor what the making freed and the heap kept: a forked child starts with those pages.
  malloc_trim(0);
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
