/*
 * Puts one table of lists, names and expected answers through containsNoCase and
 * containsNoCaseSpan, so both keep one rule: a name counts wherever its bytes stand in the list,
 * spaces included.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "links/report/link_table.h"

namespace {

TEST(ContainsNoCase, IsASubstringTestIgnoringAsciiCase) {
  struct Case {
    const char* list;
    const char* name;
    int found;
  };
  // 0xC4 and 0xE4 differ by 0x20 as A and a do, yet must not match: the folding is for ASCII
  // letters.
  const Case cases[] = {
      {"href lowsrc src", "href", 1},   {"href lowsrc src", "lowsrc", 1}, {"href lowsrc src", "src", 1},
      {"href lowsrc src", "rc", 1},     {"href lowsrc src", "low", 1},    {"href lowsrc src", "f l", 1},
      {"href lowsrc src", "srcset", 0}, {"href lowsrc src", "hreff", 0},  {"href", "HREF", 1},
      {"HREF", "href", 1},              {"href", "h", 1},                 {"href", "", 1},
      {"", "a", 0},                     {"href", "fe", 0},                {"h\xc4r", "\xe4", 0},
      {"h\xc4r", "\xc4", 1},           {"href", "f", 1},                 {"href src", "C", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.name);
    EXPECT_EQ(containsNoCase(c.list, c.name), c.found);
    // The same name as written in a page: its bytes, with more of the page after them.
    const std::string written = std::string(c.name) + "ef=x>";
    // The length stops before the added bytes: for "f", a search that read on would look for
    // "fef=x>" and miss.
    EXPECT_EQ(containsNoCaseSpan(c.list, written.data(), std::strlen(c.name)), c.found);
  }
}

}  // namespace
