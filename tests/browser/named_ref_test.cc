// The named-reference lookup: the longest name of the table at the input, never a byte past
// its end, the same as a plain walk over the whole table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "links/browser_text/named_refs.h"
#include "tests/support/every_string.h"

namespace {

// The lookup on an exact-size heap copy, so that a read past the end is a sanitizer report.
std::string longestMatch(const std::string& input, bool plain = false) {
  std::unique_ptr<char[]> copy(new char[input.size() + 1]);
  input.copy(copy.get(), input.size());
  const char* end = copy.get() + input.size();
  const NamedRef* ref = plain ? matchNamedRefPlain(copy.get(), end) : matchNamedRef(copy.get(), end);
  return ref == nullptr ? "(none)" : std::string(ref->name, ref->nameLength);
}

TEST(NamedRefs, TableIsSortedAndHoldsEveryName) {
  ASSERT_EQ(kNamedRefCount, 2231u);
  for (size_t i = 1; i < kNamedRefCount; ++i)
    EXPECT_LT(std::string(kNamedRefs[i - 1].name, kNamedRefs[i - 1].nameLength),
              std::string(kNamedRefs[i].name, kNamedRefs[i].nameLength));
  for (size_t i = 0; i < kNamedRefCount; ++i) {
    std::string name(kNamedRefs[i].name, kNamedRefs[i].nameLength);
    EXPECT_EQ(longestMatch(name), name);
    EXPECT_EQ(longestMatch(name + "=x;"), name);
  }
}

struct MatchCase {
  const char* input;
  const char* match;
};

const MatchCase kMatches[] = {
    {"amp;", "amp;"},
    {"amp", "amp"},
    {"ampx", "amp"},
    {"am", "(none)"},
    {"notin;", "notin;"},
    {"notin", "not"},
    {"notit;", "not"},
    {"no", "(none)"},
    {"", "(none)"},
    {";", "(none)"},
    {"1amp;", "(none)"},
    {"AMP;", "AMP;"},
    {"Amp;", "(none)"},
    {"lt;lt;", "lt;"},
    {"CounterClockwiseContourIntegral;x", "CounterClockwiseContourIntegral;"},
    {"CounterClockwiseContourIntegra", "(none)"},
    {"zwnj;", "zwnj;"},
    {"zwnj", "(none)"},
    {"Aacute", "Aacute"},
    {"aacute;", "aacute;"},
    {"\xc3\xa9", "(none)"},
    {"nGt;", "nGt;"},
};

TEST(NamedRefs, LongestMatch) {
  for (const MatchCase& c : kMatches) EXPECT_EQ(longestMatch(c.input), c.match) << c.input;
}

TEST(NamedRefs, SameAsThePlainWalkOnEveryShortString) {
  // Letters of the names that share long prefixes (not, notin, notinva...), and bytes no name has.
  forEveryString("notiva;A&", 5, [](const std::string& s) {
    EXPECT_EQ(longestMatch(s), longestMatch(s, true)) << s;
    return !::testing::Test::HasFailure();
  });
  for (size_t i = 0; i < kNamedRefCount; ++i) {
    std::string name(kNamedRefs[i].name, kNamedRefs[i].nameLength);
    for (size_t cut = 0; cut <= name.size(); ++cut) {
      std::string prefix = name.substr(0, cut);
      ASSERT_EQ(longestMatch(prefix), longestMatch(prefix, true)) << prefix;
      ASSERT_EQ(longestMatch(prefix + "q"), longestMatch(prefix + "q", true)) << prefix;
    }
  }
}

}  // namespace
