// -R on documents built to hurt the URL work: links and bases of many megabytes, pages
// of many bases, and memory running out while a link is resolved.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_bound.h"
#include "run_program.h"
#include "same_bytes.h"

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

// The CPU seconds of the children this process has waited for.
double childSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TimedRun {
  ProgramRun run;
  double seconds;
};

TimedRun timedRun(const std::vector<std::string>& argv, const std::string& path) {
  ProgramInput input;
  input.digestOutput = true;
  input.stdinPath = "/dev/null";
  std::vector<std::string> command = argv;
  command.push_back(path);
  const double before = childSeconds();
  TimedRun timed{runProgram(command, input), 0};
  timed.seconds = childSeconds() - before;
  return timed;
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
    const TimedRun timed = timedRun({kQvlinks, "-R", "-G", "http://h/"}, path);
    unlink(path.c_str());
    EXPECT_EQ(timed.run.exitCode, 0) << "signal " << timed.run.signal;
    EXPECT_EQ(timed.run.err, "");
    const StreamDigest want = digestOf(c.expected);
    EXPECT_EQ(timed.run.outDigest.size, want.size);
    EXPECT_TRUE(timed.run.outDigest == want) << "output begins: " << timed.run.outHead.substr(0, 100);
    const MemoryBound bound{baselineBytes(), 8, 16 * kMiB};
    const uint64_t size = sizeOf(c.document);
    if (kMemoryIsMeasured) {
      EXPECT_LE(static_cast<uint64_t>(timed.run.maxRssKilobytes) * 1024, bound.forInput(size)) << "input " << size;
    }
  }
}

// 20,000 base tags under -R cost what a page of the same size without a base costs: only
// the first one counts, the others are passed over. Measured as ratios of the same run's
// figures (a quadratic base chain took 17 s and 433 MB here, the page without bases a few
// milliseconds).
TEST(HostileResolvedLinks, ManyBaseTagsAreLinear) {
  struct Shape {
    const char* name;
    Pieces withBases;
    Pieces without;  // the same length, with no base tag
  };
  const std::vector<Shape> shapes = {
      {"base tags", {{"<base href=a/>", 20000}, {"<a href=x>", 1}}, {{"<bxse href=a/>", 20000}, {"<a href=x>", 1}}},
      {"href attributes of one base tag",
       {{"<base", 1}, {" href=a/", 40000}, {"><a href=x>", 1}},
       {{"<bxse", 1}, {" href=a/", 40000}, {"><a href=x>", 1}}},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    writePieces(scratchDir() + "/bases.html", shape.withBases);
    writePieces(scratchDir() + "/plain.html", shape.without);
    ASSERT_EQ(sizeOf(shape.withBases), sizeOf(shape.without));
    const std::vector<std::string> command = {kQvlinks, "-R", "-G", "http://h/"};
    const TimedRun bases = timedRun(command, scratchDir() + "/bases.html");
    const TimedRun plain = timedRun(command, scratchDir() + "/plain.html");
    EXPECT_EQ(bases.run.exitCode, 0);
    EXPECT_EQ(bases.run.outHead, "http://h/a/x\n");
    EXPECT_EQ(plain.run.outHead, "http://h/x\n");
    // A run this short is counted in clock ticks: ratios of at least a tick each.
    const double tick = 0.01;
    EXPECT_LE(std::max(bases.seconds, tick), 20 * std::max(plain.seconds, tick))
        << bases.seconds << " s against " << plain.seconds << " s";
    if (kMemoryIsMeasured) {
      EXPECT_LE(bases.run.maxRssKilobytes, 2 * plain.run.maxRssKilobytes)
          << bases.run.maxRssKilobytes << " KB against " << plain.run.maxRssKilobytes << " KB";
    }
  }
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
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string path = writeScratchFile("long.html", shape.document);
    int ranOut = 0;
    int resolved = 0;
    for (size_t limit = 8 * kMiB; limit <= 64 * kMiB; limit += 2 * kMiB) {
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
