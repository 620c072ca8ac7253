// -R on documents built to hurt the URL work: links and bases of many megabytes, and
// memory running out while a link is resolved. (Pages of many bases under -R are rows of
// the bad-input table in hostile_links_test.cc.)
#include <unistd.h>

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
