// QV_NO_SIMD=1 takes the plain loops of the run searches, the default scanner's and -b's:
// qvlinks must print the same bytes with and without it, on runs of white space, names and
// unquoted values of every length around the loads' widths (16 and 32 bytes), at every
// offset, up to the document's last byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/same_bytes.h"

namespace {

const std::string kQvlinks = QV_QVLINKS_PATH;

std::string run(std::mt19937& random, const std::string& bytes, size_t most) {
  std::string text;
  for (size_t n = random() % (most + 1); n > 0; --n) text += bytes[random() % bytes.size()];
  return text;
}

// Tags whose white space, names and unquoted values run from none to 70 bytes, and now and
// then a script's escaped text.
std::string runsDocument(std::mt19937& random, size_t tags) {
  const std::string spaces = " \t\n\r\f";
  const std::string nameBytes = "abcxyzHREF-_:.\x80\xc3";
  const std::string valueBytes = "abc/?&=#.\x01\x7f\x80'\"<`";
  const char* const names[] = {"href", "src", "srcset", "ping", "x", "action"};
  const char* const tagNames[] = {"a", "img", "area", "form", "link", "p"};
  std::string doc;
  for (size_t i = 0; i < tags; ++i) {
    doc += run(random, "text & more ", 40);
    doc += std::string("<") + tagNames[random() % 6];
    for (int a = random() % 4; a > 0; --a) {
      doc += " " + run(random, spaces, 70);
      doc += random() % 3 ? std::string(names[random() % 6]) : run(random, nameBytes, 70);
      doc += run(random, spaces, 40) + "=" + run(random, spaces, 40);
      doc += run(random, valueBytes, 70);
    }
    doc += run(random, spaces, 70) + ">";
    // Escaped script text, where -b searches for "-" and "<" a vector at a time.
    if (random() % 8 == 0) doc += "<script><!--" + run(random, "ab -<>/script", 70) + "</script>";
  }
  return doc;
}

ProgramRun runWith(const std::vector<std::string>& argv, bool plainLoops) {
  ProgramInput input;
  if (plainLoops) input.environment.push_back("QV_NO_SIMD=1");
  return runProgram(argv, input);
}

// Every prefix of a document up to 400 bytes, each its own file, so that runs end at the
// end of the document at every offset; then the whole of a long one.
TEST(PlainRunSearches, GiveTheSameLinksAtEveryLengthAndOffset) {
  std::mt19937 random(21);
  const std::string shortDoc = runsDocument(random, 40);
  ASSERT_GT(shortDoc.size(), 400u);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-l", "-a"}, std::vector<std::string>{}, std::vector<std::string>{"-b", "-l", "-a"}}) {
    std::vector<std::string> argv{kQvlinks};
    argv.insert(argv.end(), options.begin(), options.end());
    for (size_t n = 0; n <= 400; ++n)
      argv.push_back(writeScratchFile("runs-" + std::to_string(n) + ".html", shortDoc.substr(0, n)));
    argv.push_back(writeScratchFile("runs-long.html", runsDocument(random, 20000)));
    const ProgramRun wide = runWith(argv, false);
    const ProgramRun plain = runWith(argv, true);
    EXPECT_EQ(wide.exitCode, 0);
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_NE(wide.out, "");
    EXPECT_TRUE(sameBytes(plain.out, wide.out)) << options.size() << " options";
  }
}

}  // namespace
