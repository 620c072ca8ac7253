// The search for a place that may open a base tag: the plain loop against the rule as
// written out, on every short string of the bytes that matter; each wider path against the
// plain loop for every byte after "<base" in every lane, cut at every length, at the edge of
// a page that cannot be read.
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "links/structure/base_tag_search.h"
#include "links/structure/block_masks.h"
#include "tests/support/readable_page.h"

namespace {

// The rule: a "<", then b, a, s, e in either case, then a byte that is no ASCII letter or
// digit; the string's end anywhere after the "<" leaves the place open.
size_t ruleOffset(const std::string& s) {
  const char* const name = "base";
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '<') continue;
    size_t k = 0;
    while (k < 4 && i + 1 + k < s.size() && std::tolower(static_cast<unsigned char>(s[i + 1 + k])) == name[k]) ++k;
    if (i + 1 + k == s.size()) return i;
    if (k < 4) continue;
    const unsigned char after = static_cast<unsigned char>(s[i + 5]);
    if (!std::isalnum(after)) return i;
  }
  return s.size();
}

std::vector<VectorPath> pathsOfThisCpu() {
  std::vector<VectorPath> paths;
  for (VectorPath path : {VectorPath::Plain, VectorPath::Sse2, VectorPath::Avx2})
    if (blockPathRuns(path)) paths.push_back(path);
  return paths;
}

size_t offsetBy(VectorPath path, const char* p, size_t n) {
  return static_cast<size_t>(findBaseTagOpeningBy(path, p, p + n) - p);
}

TEST(BaseTagSearch, PlainLoopKeepsTheRuleOnEveryShortString) {
  // Each letter of the name in both cases, a digit and a hyphen after it, a space and a
  // slash, and a second "<".
  const std::string alphabet = "<bBaAsSeE9-/ ";
  std::string s;
  size_t checked = 0;
  for (size_t n = 0; n <= 6; ++n) {
    std::vector<size_t> digits(n, 0);
    for (;;) {
      s.assign(n, ' ');
      for (size_t i = 0; i < n; ++i) s[i] = alphabet[digits[i]];
      const size_t want = ruleOffset(s);
      ASSERT_EQ(offsetBy(VectorPath::Plain, s.data(), n), want) << '"' << s << '"';
      ++checked;
      size_t i = 0;
      while (i < n && ++digits[i] == alphabet.size()) digits[i++] = 0;
      if (i == n) break;
    }
  }
  EXPECT_GT(checked, size_t{5000000});
}

TEST(BaseTagSearch, EveryPathAgreesForEveryByteAfterTheNameInEveryLane) {
  ReadablePage edge;
  ASSERT_TRUE(edge.ok());
  for (VectorPath path : pathsOfThisCpu()) {
    for (size_t length : {6, 15, 16, 17, 31, 32, 33, 47, 64, 65, 70}) {
      for (size_t at = 0; at + 6 <= length; ++at) {
        for (int c = 0; c < 256; ++c) {
          std::string s(length, 'x');
          s.replace(at, 5, (at & 1) ? "<BaSe" : "<base");
          s[at + 5] = static_cast<char>(c);
          const size_t want = ruleOffset(s);
          ASSERT_EQ(offsetBy(path, edge.placeAtEnd(s), length), want) << "length " << length << " at " << at << " byte " << c;
        }
      }
    }
  }
}

TEST(BaseTagSearch, EveryPathLeavesOpenWhatTheEndCuts) {
  ReadablePage edge;
  ASSERT_TRUE(edge.ok());
  const std::string name = "<bASe";
  for (VectorPath path : pathsOfThisCpu()) {
    for (size_t before = 0; before < 70; ++before) {
      for (size_t kept = 1; kept <= name.size(); ++kept) {
        const std::string s = std::string(before, '<') + std::string(1, 'y') + name.substr(0, kept);
        ASSERT_EQ(offsetBy(path, edge.placeAtEnd(s), s.size()), before + 1) << before << " " << kept;
      }
    }
  }
}

// Many "<b" and "<B" pairs that go no further, and the name broken at each of its bytes:
// the pairs the wide compare finds must each be looked at, and none taken alone.
TEST(BaseTagSearch, EveryPathAgreesOnPagesDenseInNearMisses) {
  ReadablePage edge;
  ASSERT_TRUE(edge.ok());
  const char* const pieces[] = {"<b", "<B", "<br>", "<body>", "<basefont>", "<base1", "<bas>", "<bse", "<<base",
                                "<BASE\t", "<base/", "<base>", "x", "  ", "\0", "b<", "<bAsE-"};
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    const size_t count = 1 + random() % 24;
    for (size_t i = 0; i < count; ++i) {
      const char* const piece = pieces[random() % (sizeof pieces / sizeof pieces[0])];
      s += piece[0] == '\0' ? std::string(1, '\0') : std::string(piece);
    }
    const size_t want = ruleOffset(s);
    for (VectorPath path : pathsOfThisCpu())
      ASSERT_EQ(offsetBy(path, edge.placeAtEnd(s), s.size()), want) << round;
  }
}

}  // namespace
