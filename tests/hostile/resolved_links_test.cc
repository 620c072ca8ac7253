// -R on documents built to hurt the URL work: links and bases of many megabytes, and
// memory running out while a link is resolved. (Pages of many bases under -R are rows of
// the bad-input table in hostile_links_test.cc.)
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hostile/memory_bound.h"
#include "tests/support/run_program.h"
#include "tests/support/same_bytes.h"

namespace {

const std::string kQvlinks = QV_QVLINKS_PATH;

uint64_t baselineBytes() {
  static const uint64_t bytes = [] {
    ProgramInput input;
    input.digestOutput = true;
    return static_cast<uint64_t>(runProgram({kQvlinks, "-V"}, input).maxRssKilobytes) * 1024;
  }();
  return bytes;
}

ProgramRun runOn(const std::vector<std::string>& argv, const std::string& path) {
  ProgramInput input;
  input.digestOutput = true;
  input.stdinPath = "/dev/null";
  std::vector<std::string> command = argv;
  command.push_back(path);
  return runProgram(command, input);
}

struct LongLink {
  const char* name;
  Pieces document;
  Pieces expected;  // with -R -G http://h/
};

// The parts of a URL that grow with the link, each as long as the writing allows: the path
// in many segments and in one, bytes that encode to three, a query, a fragment, a host.
const std::vector<LongLink> kLongLinks = {
    {"ManySegments", {{"<a href='", 1}, {"p/", 5000000}, {"'>", 1}}, {{"http://h/", 1}, {"p/", 5000000}, {"\n", 1}}},
    {"SegmentsThatGoBack", {{"<a href='", 1}, {"p/../", 2000000}, {"q'>", 1}}, {{"http://h/q\n", 1}}},
    {"OneSegmentEncodedThreeTimes",
     {{"<a href='", 1}, {"\xC3\xA9", 5000000}, {"'>", 1}},
     {{"http://h/", 1}, {"%C3%A9", 5000000}, {"\n", 1}}},
    {"Query", {{"<a href='?", 1}, {"q ", 5000000}, {"'>", 1}}, {{"http://h/?", 1}, {"q%20", 4999999}, {"q\n", 1}}},
    {"Fragment", {{"<a href='#", 1}, {"<>", 3000000}, {"'>", 1}}, {{"http://h/#", 1}, {"%3C%3E", 3000000}, {"\n", 1}}},
    {"Host", {{"<a href='http://", 1}, {"Ab.", 3000000}, {"c/'>", 1}}, {{"http://", 1}, {"ab.", 3000000}, {"c/\n", 1}}},
    {"BaseTag",
     {{"<base href='http://b/", 1}, {"\xC3\xA9", 3000000}, {"/'><a href=x><a href=y>", 1}},
     {{"http://b/", 1}, {"%C3%A9", 3000000}, {"/x\n", 1}, {"http://b/", 1}, {"%C3%A9", 3000000}, {"/y\n", 1}}},
};

// No link makes -R use more than eight times its length beyond what the run needs anyway.
TEST(HostileResolvedLinks, LongLinksStayWithinEightTimesTheirLength) {
  for (const LongLink& c : kLongLinks) {
    SCOPED_TRACE(c.name);
    const std::string path = scratchDir() + "/" + c.name + ".html";
    writePieces(path, c.document);
    const ProgramRun run = runOn({kQvlinks, "-R", "-G", "http://h/"}, path);
    unlink(path.c_str());
    EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal;
    EXPECT_EQ(run.err, "");
    const StreamDigest want = digestOf(c.expected);
    EXPECT_EQ(run.outDigest.size, want.size);
    EXPECT_TRUE(run.outDigest == want) << "output begins: " << run.outHead.substr(0, 100);
    const MemoryBound bound{baselineBytes(), 8, 16 * kMiB};
    const uint64_t size = sizeOf(c.document);
    if (kMemoryIsMeasured) {
      EXPECT_LE(static_cast<uint64_t>(run.maxRssKilobytes) * 1024, bound.forInput(size)) << "input " << size;
    }
  }
}

// The digest of a file read in blocks: an output of many megabytes is never held whole here.
StreamDigest digestOfFile(const std::string& path) {
  StreamDigest digest;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(1 << 16);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    addToDigest(digest, block.data(), static_cast<size_t>(in.gcount()));
  }
  return digest;
}

struct HugeLink {
  const char* name;
  std::vector<std::string> options;
  Pieces document;
  Pieces expected;
  // The link as the run holds it once read: under -b a page without a charset is
  // windows-1252, and each byte of "\xC3\xA9" becomes a character of two bytes.
  uint64_t linkBytes;
};

// One link of 10 MiB whose every byte is encoded, or of spaces each written as "%20",
// written to a file, where a record goes out whole: no copy of the link, its URL or its
// record may stack up past six times the link beside what the run takes anyway.
TEST(HostileResolvedLinks, OneHugeLinkStaysWithinSixTimesItsLength) {
  constexpr uint64_t kPairs = 5 * kMiB;
  constexpr uint64_t kSpaces = 10 * kMiB;
  // Short links on either side: the long record goes out between them, in its place.
  const Pieces accented = {{"<a href=http://h/a><a href=\"http://h/", 1}, {"\xC3\xA9", kPairs}, {"\"><a href=b>", 1}};
  const Pieces spaces = {{"<a href=http://h/a><a href=\"http://h/", 1}, {" ", kSpaces}, {"x\"><a href=b>", 1}};
  const Pieces spacesOut = {{"http://h/a\nhttp://h/", 1}, {"%20", kSpaces}, {"x\nb\n", 1}};
  const std::vector<HugeLink> links = {
      {"ResolvedAccented", {"-R"}, accented, {{"http://h/a\nhttp://h/", 1}, {"%C3%A9", kPairs}, {"\nb\n", 1}}, 2 * kPairs},
      {"ResolvedSpaces", {"-R"}, spaces, spacesOut, kSpaces},
      {"BrowserAccented", {"-b"}, accented, {{"http://h/a\nhttp://h/", 1}, {"%C3%83%C2%A9", kPairs}, {"\nb\n", 1}},
       4 * kPairs},
      {"BrowserSpaces", {"-b"}, spaces, spacesOut, kSpaces},
  };
  for (const HugeLink& c : links) {
    SCOPED_TRACE(c.name);
    const std::string path = scratchDir() + "/" + c.name + ".html";
    const std::string outPath = scratchDir() + "/" + c.name + ".out";
    writePieces(path, c.document);
    ProgramInput input;
    input.stdinPath = "/dev/null";
    input.stdoutPath = outPath;
    std::vector<std::string> command = {kQvlinks};
    command.insert(command.end(), c.options.begin(), c.options.end());
    command.push_back(path);
    const ProgramRun run = runProgram(command, input);
    unlink(path.c_str());
    EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal;
    EXPECT_EQ(run.err, "");
    const StreamDigest got = digestOfFile(outPath);
    unlink(outPath.c_str());
    const StreamDigest want = digestOf(c.expected);
    EXPECT_EQ(got.size, want.size);
    EXPECT_TRUE(got == want);
    const MemoryBound bound{baselineBytes(), 6, 0};
    if (kMemoryIsMeasured) {
      EXPECT_LE(static_cast<uint64_t>(run.maxRssKilobytes) * 1024, bound.forInput(c.linkBytes))
          << "link of " << c.linkBytes << " bytes";
    }
  }
}

// The least address space, in steps of 2 MiB, in which qvlinks -R reads an empty page: the
// libraries it maps come before any link (ICU's data alone is some 30 MiB of it).
size_t startingAddressSpace() {
  const std::string empty = writeScratchFile("empty.html", "");
  for (size_t limit = 8 * kMiB; limit <= 256 * kMiB; limit += 2 * kMiB) {
    ProgramInput input;
    input.stdinPath = "/dev/null";
    input.addressSpaceLimit = limit;
    if (runProgram({kQvlinks, "-R", "-G", "http://h/", empty}, input).exitCode == 0) return limit;
  }
  return 0;
}

// Memory running out while a link or a base is resolved is reported like every other
// allocation failure: the links found before it are written, then "Out of memory", exit
// 12. Under each address-space limit of a range, a run gives either the whole resolved
// output or that; never a link as written, nor one against the wrong base, with exit 0.
TEST(HostileResolvedLinks, OutOfMemoryWhileResolvingEndsTheRun) {
  if (!kMemoryIsMeasured) GTEST_SKIP() << "not checked: a sanitized build cannot run in a small address space";
  struct Shape {
    const char* name;
    std::string document;
    std::string before;  // what is found before the long value
    std::string whole;   // the output when memory suffices
  };
  const std::string segments = [] {
    std::string s;
    for (int i = 0; i < 2000000; ++i) s += "p/";
    return s;
  }();
  const std::vector<Shape> shapes = {
      {"a link of 4 MB", "<a href=first><img src='" + segments + "'>", "http://h/first\n",
       "http://h/first\nhttp://h/" + segments + "\n"},
      {"a base of 4 MB", "<a href=first><base href='http://b/" + segments + "'><a href=x>", "http://h/first\n",
       "http://h/first\nhttp://b/" + segments + "x\n"},
  };
  const size_t start = startingAddressSpace();
  ASSERT_GT(start, 0u) << "qvlinks -R does not start in 256 MiB of address space";
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string path = writeScratchFile("long.html", shape.document);
    int ranOut = 0;
    int resolved = 0;
    for (size_t limit = start; limit <= start + 56 * kMiB; limit += 2 * kMiB) {
      SCOPED_TRACE(std::to_string(limit / kMiB) + " MiB");
      ProgramInput input;
      input.stdinPath = "/dev/null";
      input.addressSpaceLimit = limit;
      const ProgramRun run = runProgram({kQvlinks, "-R", "-G", "http://h/", path}, input);
      if (run.exitCode == 12) {
        ++ranOut;
        EXPECT_EQ(run.err, "\nOut of memory");
        EXPECT_TRUE(run.out == shape.before || run.out.empty()) << run.out.substr(0, 100);
      } else {
        ++resolved;
        EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(sameBytes(run.out, shape.whole));
      }
    }
    // The range holds both outcomes, or it tested nothing.
    EXPECT_GT(ranOut, 0);
    EXPECT_GT(resolved, 0);
  }
}

}  // namespace
