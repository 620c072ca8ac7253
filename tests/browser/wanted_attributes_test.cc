// The names -b hands over of a tag, and the link table's row that comes with them: the
// reporter takes that row in place of its own lookup, so the two must be one.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "links/browser/wanted_attributes.h"
#include "links/report/link_table.h"

namespace {

// Checks wantedNamesFor against the link tables in both directions. One test walks the two tables,
// requires every listed attribute among the names returned for its tag, and gathers the tags to
// compare their rows afterwards; the other requires null for tags without a row. The helper needs
// a non-null argument and matches the stored length as well as the text.
bool wants(const WantedNames* names, const char* attribute) {
  for (size_t i = 0; i < names->count; ++i)
    if (std::strcmp(names->names[i], attribute) == 0 && names->lengths[i] == std::strlen(attribute)) return true;
  return false;
}

TEST(WantedAttributes, EveryRowsNamesAreWantedAndComeWithTheReportersRow) {
  std::vector<std::string> tags = {"base", "meta"};
  const char* tag = nullptr;
  const char* list = nullptr;
  for (size_t i = 0; linkTableRow(i, &tag, &list); ++i) {
    SCOPED_TRACE(tag);
    const WantedNames* const names = wantedNamesFor(tag, std::strlen(tag));
    ASSERT_NE(names, nullptr);
    // The list holds names separated by spaces; each word is cut out and looked up alone.
    for (const char* p = list; *p;) {
      const char* const word = p;
      while (*p && *p != ' ') ++p;
      EXPECT_TRUE(wants(names, std::string(word, p).c_str())) << std::string(word, p);
      while (*p == ' ') ++p;
    }
    tags.push_back(tag);
  }
  for (size_t i = 0; const AddedLinkRow* row = addedLinkRowAt(i); ++i) {
    SCOPED_TRACE(row->tag);
    const WantedNames* const names = wantedNamesFor(row->tag, std::strlen(row->tag));
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(wants(names, row->attribute)) << row->attribute;
    tags.push_back(row->tag);
  }
  EXPECT_TRUE(wants(wantedNamesFor("base", 4), "href"));
  EXPECT_TRUE(wants(wantedNamesFor("meta", 4), "charset"));
  for (const std::string& name : tags) {
    SCOPED_TRACE(name);
    // Compares addresses, so an equal copy of the row would fail.
    EXPECT_EQ(wantedNamesFor(name.c_str(), name.size())->row, &tagNameRowOf(name.c_str()));
  }
}

TEST(WantedAttributes, TagsOfNoRowWantNothing) {
  // "bases" and "basefont" begin with "base", so a match on the leading letters alone would fail
  // here.
  for (const char* name : {"div", "span", "li", "p", "b", "abbr", "basefont", "bases", "imgs", "im", "x", "svg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(wantedNamesFor(name, std::strlen(name)), nullptr);
  }
}

}  // namespace
