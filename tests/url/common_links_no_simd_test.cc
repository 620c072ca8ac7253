// QV_NO_SIMD=1 takes the byte loops for the common links too: qvlinks must resolve every
// link to the same bytes with and without it, for links of every length around the 16-byte
// loads and past the 64 bytes the wide path takes, relative and absolute, with and without
// a base.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/same_bytes.h"

namespace {

const std::string kQvlinks = QV_QVLINKS_PATH;

void expectSameWithAndWithoutVectors(const std::vector<std::string>& argv) {
  ProgramInput plainInput;
  plainInput.environment.push_back("QV_NO_SIMD=1");
  const ProgramRun wide = runProgram(argv, ProgramInput{});
  const ProgramRun plain = runProgram(argv, plainInput);
  EXPECT_EQ(wide.exitCode, plain.exitCode);
  EXPECT_NE(wide.out, "");
  EXPECT_TRUE(sameBytes(plain.out, wide.out));
  EXPECT_EQ(plain.err, wide.err);
}

// Link values of 0 to 80 bytes over the bytes the classes tell apart, each after one of the
// openings that choose a reading.
std::string linksDocument(std::mt19937& random, size_t links) {
  const std::string bytes = std::string("abz09-_./?#:%'`\\<>{}^|~ \t\x7f\x80\xc3\xa9&amp;");
  const char* const openings[] = {"",   "../", "./",       "/",         "//h/", "#",
                                  "?",  " ",   "http://",  "https://w.example.org/", "HTTP://h/", "x:"};
  std::string doc;
  for (size_t i = 0; i < links; ++i) {
    std::string value = openings[random() % (sizeof openings / sizeof *openings)];
    for (size_t n = random() % 81; n > 0; --n) value += bytes[random() % bytes.size()];
    doc += "<a href=\"" + value + "\">t</a>\n";
  }
  return doc;
}

TEST(PlainCommonLinks, ResolveToTheSameBytesAsTheWideOnes) {
  std::mt19937 random(64);
  const std::string page = writeScratchFile("common-links.html", linksDocument(random, 30000));
  const std::vector<std::vector<std::string>> runs = {
      {kQvlinks, "-R", "-G", "http://h/d/p.html?q", page},
      {kQvlinks, "-b", "-G", "https://h/", page},
      {kQvlinks, "-R", page},
      {kQvlinks, "-R", "-G", "mailto:x", page},
  };
  for (const std::vector<std::string>& argv : runs) {
    SCOPED_TRACE(argv[1] + " " + argv[argv.size() - 2]);
    expectSameWithAndWithoutVectors(argv);
  }
}

// The links of the bench's generated pages, as pages write them: nearly all are common.
TEST(PlainCommonLinks, ResolveTheGeneratedPagesToTheSameBytes) {
  for (const char* kind : {"docs", "dense"}) {
    SCOPED_TRACE(kind);
    const std::string page = scratchDir() + "/common-" + kind + ".html";
    const ProgramRun made = runProgram({QV_GEN_PATH, kind, page, "2000000"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    expectSameWithAndWithoutVectors({kQvlinks, "-R", "-G", "http://h/d/p.html", page});
    expectSameWithAndWithoutVectors({kQvlinks, "-b", "-G", "https://h/", page});
  }
}

// A base tag holds for its own document alone: the next file, with no base of its own, has
// its relative links printed as they are written, not resolved against the one before.
TEST(CommonLinks, TakeNoBaseFromTheDocumentBefore) {
  const std::string withBase =
      writeScratchFile("with-base.html", "<base href=\"http://b.example/d/\"><a href=\"x.html\">x</a>\n");
  const std::string without = writeScratchFile("without-base.html", "<a href=\"y.html\">y</a><a href=\"#f\">f</a>\n");
  for (const bool plainLoops : {false, true}) {
    ProgramInput input;
    if (plainLoops) input.environment.push_back("QV_NO_SIMD=1");
    const ProgramRun run = runProgram({kQvlinks, "-R", withBase, without, withBase}, input);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "http://b.example/d/x.html\ny.html\n#f\nhttp://b.example/d/x.html\n") << plainLoops;
  }
}

}  // namespace
