// qvlinks on documents built to hurt: huge, degenerate, binary. Each must give exactly the
// lines the scanning and reporting rules give, exit 0, and stay within its memory bound.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hostile/memory_bound.h"
#include "tests/support/reference_links.h"
#include "tests/support/reference_markup.h"
#include "tests/support/run_program.h"
#include "tests/support/same_bytes.h"

namespace {

struct HostileDocument {
  const char* name;
  Pieces document;
  Pieces expected;  // standard output
  double memoryPerInputByte;
  // When given, a page of the same size without what the row is about: the row's processor
  // time and peak memory must stay within small multiples of that page's.
  Pieces sameSizeWithout = {};
  std::vector<std::string> options = {};  // before the file
};

// Names the case in test listings rather than dumping its bytes.
void PrintTo(const HostileDocument& c, std::ostream* os) { *os << c.name; }

// Tags the rules settle one by one, with NUL and high bytes in every place they can take,
// between junk of the same bytes; each fragment's lines follow it.
const std::string kHighAndNul = std::string("\0\x80\xff\xfe\0\xc3\xa9\x7f", 8);
const Piece kHighFragments{
    "<a href=\x80\xff>" + kHighAndNul + "<a\x80 href=no>" + kHighAndNul + std::string("<a href=x\0y>", 12) +
        "<\x80" "a href=no>" + std::string("<a href='\0q'>", 13) + kHighAndNul +
        std::string("<img src=\xfe\0 lowsrc=\x01>", 21) + std::string("<a\0>", 4) + std::string("<a b\0 href=no>", 14) +
        std::string("<a href=\"\xff&#65;\0\">", 18) + kHighAndNul,
    20000};
const Piece kHighFragmentLines{"\x80\xff\nx\n\n\xfe\n\x01\n\xff" "A\n", 20000};

const size_t kCrafted = 100000;

const HostileDocument kDocuments[] = {
    {"NoLessThan", {{"plain text & more > \"quotes\" 'x' \x80\n", 1 << 20}}, {}, 1.5},
    {"OnlyLessThan", {{"<", 32 * kMiB}}, {}, 1.5},
    // The text of a comment without its end is searched like any other.
    {"UnterminatedComment", {{"<!--", 1}, {"<!-- <a href=in> -- -> - ", 400000}}, {{"in\n", 400000}}, 1.5},
    // 1,000,000 attributes; the four href among them print, and so does nothing else
    // (no name is a piece of "href").
    {"MillionAttributes",
     {{"<a href=one ", 1},
      {"q=1 w='2' k=\"&amp;\" z ", 125000},
      {"HREF='two' ", 1},
      {"q=1 w='2' k=\"&amp;\" z ", 124999},
      {"href=\"&#x33;hree\" ", 1},
      {"href=four>", 1}},
     {{"one\ntwo\n3hree\nfour\n", 1}},
     // One record per attribute, however short the attribute is written.
     16},
    {"HugeValue",
     {{"<a href=\"", 1}, {"abcdefghijklmno&lt;", 3500000}, {"\"><img src=after>", 1}},
     {{"abcdefghijklmno<", 3500000}, {"\nafter\n", 1}},
     3},
    {"NulAndHighBytes", {kHighFragments}, {kHighFragmentLines}, 3},
    {"RunsOfAmpHash",
     {{"<a href=\"", 1}, {"&#", 4000000}, {"\">", 1}}, {{"&#", 4000000}, {"\n", 1}}, 3},
    {"RunsOfAmpWithoutSemicolon",
     {{"<a href=", 1}, {"&amp", 2000000}, {">", 1}}, {{"&", 2000000}, {"\n", 1}}, 3},
    {"ReferenceWithMillionsOfZeros",
     {{"<img src='&#", 1}, {"0", 4000000}, {"65;x' lowsrc=&#x", 1}, {"0", 4000000}, {"3c>", 1}},
     {{"Ax\n<\n", 1}}, 3},
    // Every "<b" starts a tag that backs out only at the last "="; read naively that is
    // quadratic, so a slow scan ends this test by its time limit.
    {"BacksOutLateManyTimes",
     {{"<a", 1}, {" <b", kCrafted}, {" x='v'=", 1}, {"<a href=ok>", 1}}, {{"ok\n", 1}}, 3},
    {"BacksOutAtLastByteManyTimes", {{"<a ", kCrafted}, {"\x01<a href=ok>", 1}}, {{"ok\n", 1}}, 3},
    // One tag open to the last byte with ten million attributes: the window holds the whole
    // document, but the attributes of a tag that never completes cost no records.
    {"OpenTagOfTenMillionAttributes", {{"<a b ", 5000000}, {"\x01<a href=ok>", 1}}, {{"ok\n", 1}}, 1.5},
    // An ordinary page, long: read through the window, it takes no memory by its length.
    {"LongOrdinaryPage",
     {{"<p class=c><a href=\"/x?a=1&amp;b=2\">t</a><img src=i.png alt=''></p>\n", 1000000}},
     {{"/x?a=1&b=2\ni.png\n", 1000000}},
     0},
    // Each relative base joins the one before: one block grown in place, not a copy per step.
    {"TwentyThousandBases",
     {{"<base href=a>", 20000}, {"<a href=x>", 1}},
     {{"a/", 20000}, {"x\n", 1}},
     1.5,
     {{"<bass href=a>", 20000}, {"<a href=x>", 1}}},
    {"OneBaseOfFortyThousandHrefs",
     {{"<base", 1}, {" href=a", 40000}, {"><a href=x>", 1}},
     {{"a/", 40000}, {"x\n", 1}},
     16,
     {{"<bass", 1}, {" href=a", 40000}, {"><a href=x>", 1}}},
    // Under -R only the first base tag counts: the others are passed over.
    {"TwentyThousandBasesResolved",
     {{"<base href=a/>", 20000}, {"<a href=x>", 1}},
     {{"http://h/a/x\n", 1}},
     1.5,
     {{"<bass href=a/>", 20000}, {"<a href=x>", 1}},
     {"-R", "-G", "http://h/"}},
    {"OneBaseOfFortyThousandHrefsResolved",
     {{"<base", 1}, {" href=a/", 40000}, {"><a href=x>", 1}},
     {{"http://h/a/x\n", 1}},
     16,
     {{"<bass", 1}, {" href=a/", 40000}, {"><a href=x>", 1}},
     {"-R", "-G", "http://h/"}},
    // Decoding errors by the million, each a lead byte before an ASCII one: every error is
    // one step on, not a search of the rest of the block again. Beside it as many lone
    // error bytes, which never searched further than the next.
    {"Big5LeadsBeforeAscii",
     {{"<meta charset=big5>", 1}, {"\x81 ", 1000000}, {"<a href=x>", 1}},
     {{"x\n", 1}},
     1.5,
     {{"<meta charset=big5>", 1}, {"\x80 ", 1000000}, {"<a href=x>", 1}},
     {"-b"}},
    {"EucJpLeadsBeforeAscii",
     {{"<meta charset=euc-jp>", 1}, {"\xa1 ", 1000000}, {"<a href=x>", 1}},
     {{"x\n", 1}},
     1.5,
     {{"<meta charset=euc-jp>", 1}, {"\x80 ", 1000000}, {"<a href=x>", 1}},
     {"-b"}},
    // Under -b every link waits for a base that may stand anywhere: past a bound in memory
    // the waiting ones go to a temporary file, so that memory stays flat.
    {"TwoMillionLinksWithoutABase",
     {{"<a href=x>", 2000000}},
     {{"http://h/x\n", 2000000}},
     0,
     {},
     {"-b", "-G", "http://h/"}},
    // Records of an odd size, which the file's read-back blocks cut.
    {"TwoMillionLinksBeforeTheirBase",
     {{"<a href=xy>", 2000000}, {"<base href=http://b/>", 1}},
     {{"http://b/xy\n", 2000000}},
     0,
     {},
     {"-b", "-G", "http://h/"}},
    // Records longer than a read-back block.
    {"LongLinksBeforeTheirBase",
     {{"<a href=", 1}, {"y", 100000}, {"><img src=", 1}, {"z", 300000}, {">", 1}, {"<a href=x>", 200000},
      {"<base href=http://b/>", 1}},
     {{"http://b/", 1}, {"y", 100000}, {"\nhttp://b/", 1}, {"z", 300000}, {"\n", 1}, {"http://b/x\n", 200000}},
     1.5,
     {},
     {"-b", "-G", "http://h/"}},
    // A <meta> at the end of a large page names another encoding: the page is read again
    // from its start, in flat memory and about twice the time of one reading. The same page
    // that names it first is read once, in the same encoding, which costs the most.
    {"LateMetaAtTheEndOfALargePage",
     {{"<a href=x>", 1}, {"<p>text <!-- y --></p>\n", 4000000}, {"<meta charset=euc-jp><a href=\"\xa4\xa2\">", 1}},
     {{"x\n\xe3\x81\x82\n", 1}},
     0,
     {{"<meta charset=euc-jp><a href=x>", 1}, {"<p>text <!-- y --></p>\n", 4000000}, {"<a href=\"\xa4\xa2\">", 1}},
     {"-b"}},
    // A million svg elements open: each is kept, by its whole name, in a few dozen bytes.
    {"MillionOpenSvgElements",
     {{"<svg>", 1}, {"<g>", 1000000}, {"<foreignObject><style><a href=no></style><a href=x>", 1}},
     {{"x\n", 1}},
     12,
     {},
     {"-b"}},
};

class HostileLinks : public ::testing::TestWithParam<HostileDocument> {};

uint64_t baselineBytes() {
  static const uint64_t bytes = [] {
    ProgramInput input;
    input.digestOutput = true;
    return static_cast<uint64_t>(runProgram({QV_QVLINKS_PATH, "-V"}, input).maxRssKilobytes) * 1024;
  }();
  return bytes;
}

// The least processor time and peak memory of three runs: a busy machine's noise falls away.
struct RunShape {
  long cpuMicroseconds;
  long maxRssKilobytes;
};

// The program, the row's options and the file.
std::vector<std::string> commandFor(const HostileDocument& doc, const std::string& path) {
  std::vector<std::string> command = {QV_QVLINKS_PATH};
  command.insert(command.end(), doc.options.begin(), doc.options.end());
  command.push_back(path);
  return command;
}

RunShape shapeOf(const std::vector<std::string>& command, const ProgramInput& input) {
  RunShape shape{0, 0};
  for (int i = 0; i < 3; ++i) {
    const ProgramRun run = runProgram(command, input);
    EXPECT_EQ(run.exitCode, 0) << command.back();
    shape.cpuMicroseconds = i == 0 ? run.cpuMicroseconds : std::min(shape.cpuMicroseconds, run.cpuMicroseconds);
    shape.maxRssKilobytes = i == 0 ? run.maxRssKilobytes : std::min(shape.maxRssKilobytes, run.maxRssKilobytes);
  }
  return shape;
}

TEST_P(HostileLinks, PrintsWhatTheRulesGiveWithinItsMemory) {
  const HostileDocument& doc = GetParam();
  const std::string path = scratchDir() + "/" + doc.name + ".html";
  writePieces(path, doc.document);
  ProgramInput input;
  input.digestOutput = true;
  input.stdinPath = "/dev/null";
  const uint64_t baseline = baselineBytes();
  const ProgramRun run = runProgram(commandFor(doc, path), input);

  EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal;
  EXPECT_EQ(run.err, "");
  const StreamDigest want = digestOf(doc.expected);
  EXPECT_EQ(run.outDigest.size, want.size);
  EXPECT_TRUE(run.outDigest == want) << "output begins: " << run.outHead.substr(0, 200);
  const uint64_t size = sizeOf(doc.document);
  RecordProperty("maxRssKilobytes", static_cast<int>(run.maxRssKilobytes));
  RecordProperty("inputBytes", std::to_string(size));
  const MemoryBound bound{baseline, doc.memoryPerInputByte, 16 * kMiB};
  if (kMemoryIsMeasured) {
    EXPECT_LE(static_cast<uint64_t>(run.maxRssKilobytes) * 1024, bound.forInput(size))
        << "input " << size << " bytes, baseline " << baseline;
  }

  if (!doc.sameSizeWithout.empty()) {
    const std::string otherPath = scratchDir() + "/" + doc.name + "-without.html";
    writePieces(otherPath, doc.sameSizeWithout);
    EXPECT_EQ(sizeOf(doc.sameSizeWithout), size);
    const RunShape shape = shapeOf(commandFor(doc, path), input);
    const RunShape other = shapeOf(commandFor(doc, otherPath), input);
    unlink(otherPath.c_str());
    RecordProperty("cpuMicroseconds", static_cast<int>(shape.cpuMicroseconds));
    RecordProperty("sameSizeCpuMicroseconds", static_cast<int>(other.cpuMicroseconds));
    // A step that copied what came before would take hundreds of times either.
    if (kProcessorTimeIsMeasured) {
      EXPECT_LE(shape.cpuMicroseconds, 3 * std::max(other.cpuMicroseconds, 1L))
          << "processor time against the same size without, in microseconds";
    }
    if (kMemoryIsMeasured) {
      EXPECT_LE(shape.maxRssKilobytes, 2 * other.maxRssKilobytes)
          << "peak memory against the same size without, in KiB";
    }
  }
  unlink(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Documents, HostileLinks, ::testing::ValuesIn(kDocuments),
                         [](const ::testing::TestParamInfo<HostileDocument>& named) { return std::string(named.param.name); });

// Memory runs out in an open comment that goes on for a gibibyte (a sparse file): the run
// ends with "Out of memory" and 12, and every link found before that is on standard output.
TEST(HostileLinksOutOfMemory, LinksFoundBeforeReachTheOutput) {
  if (!kMemoryIsMeasured) GTEST_SKIP() << "not checked: a sanitized build cannot run in a small address space";
  const std::string path = scratchDir() + "/out-of-memory.html";
  std::string links;
  for (int i = 0; i < 20000; ++i) links += "<a href=x" + std::to_string(i) + ">\n";
  writeScratchFile("out-of-memory.html", links + "<!-- ");
  {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
    close(fd);
  }
  ProgramInput input;
  input.stdinPath = "/dev/null";
  input.addressSpaceLimit = 256 * kMiB;
  const ProgramRun run = runProgram({QV_QVLINKS_PATH, path}, input);
  unlink(path.c_str());

  EXPECT_EQ(run.exitCode, 12) << "signal " << run.signal;
  EXPECT_EQ(run.err, "\nOut of memory");
  std::string want;
  for (int i = 0; i < 20000; ++i) want += "x" + std::to_string(i) + "\n";
  EXPECT_TRUE(sameBytes(run.out, want));
}

// A program file as the document: whatever tags its bytes happen to form.
TEST(HostileLinksBinary, AnExecutableGivesTheLinesItsBytesMake) {
  const std::string binary = readFile(QV_QVLINKS_PATH);
  ASSERT_GT(binary.size(), 10000u);
  ProgramInput input;
  input.digestOutput = true;
  input.stdinPath = "/dev/null";
  const ProgramRun run = runProgram({QV_QVLINKS_PATH, "-G", "http://h/", QV_QVLINKS_PATH}, input);
  const std::string want = referenceLinks(referenceScan(binary.data(), binary.size()), "http://h/");
  ASSERT_LT(want.size(), kOutHead);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(sameBytes(run.outHead, want));
}

}  // namespace
