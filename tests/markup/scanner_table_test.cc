#include <gtest/gtest.h>

#include "tests/markup/recording_handler.h"
#include "tests/markup/scanner_cases.h"
#include "tests/support/reference_markup.h"

namespace {

TEST(ScannerTable, ProductionReportsTheExpectedTags) {
  for (const ScannerCase& c : scannerCases()) {
    SCOPED_TRACE("document \"" + escapeBytes(c.document) + "\"");
    EXPECT_EQ(scan(c.document), c.expected);
  }
}

// The reference is only worth comparing against when it reads the rules as the table does.
TEST(ScannerTable, ReferenceReportsTheExpectedTags) {
  for (const ScannerCase& c : scannerCases()) {
    SCOPED_TRACE("document \"" + escapeBytes(c.document) + "\"");
    EXPECT_EQ(referenceScan(c.document), c.expected);
  }
}

// Tags of one scan share the arena and the attribute array: a long tag moves both to
// the heap, and the tags after it must still read their own strings only.
TEST(ScannerTable, StorageGrownByOneTagServesTheNextOnes) {
  std::string big = "<a";
  for (int i = 0; i < 40; ++i) big += " n" + std::to_string(i) + "='" + std::string(20, static_cast<char>('a' + i % 26)) + "'";
  big += ">";
  const std::string document = "<p q=1>" + big + "<b c=2>" + big + "</b>";
  const std::vector<RecordedTag> tags = scan(document);
  ASSERT_EQ(tags.size(), 5u);
  EXPECT_EQ(tags[0].attributes.size(), 1u);
  EXPECT_EQ(tags[1].attributes.size(), 40u);
  EXPECT_EQ(tags[1].attributes[39].name, "n39");
  EXPECT_EQ(tags[1].attributes[39].value, std::string(20, 'n'));
  EXPECT_EQ(tags[2].name, "b");
  ASSERT_EQ(tags[2].attributes.size(), 1u);
  EXPECT_EQ(tags[2].attributes[0].value, "2");
  ASSERT_EQ(tags[3].attributes.size(), 40u);
  for (size_t i = 0; i < 40; ++i) {
    EXPECT_EQ(tags[3].attributes[i].name, tags[1].attributes[i].name);
    EXPECT_EQ(tags[3].attributes[i].value, tags[1].attributes[i].value);
    EXPECT_EQ(tags[3].attributes[i].rawValue - tags[3].tagStart, tags[1].attributes[i].rawValue - tags[1].tagStart);
  }
  EXPECT_EQ(tags[4].isEndTag, 1);
  EXPECT_EQ(tags, referenceScan(document));
}

}  // namespace
