// The production scanner, which remembers what earlier readings found, against the
// reference, which reads every tag from scratch: their reports must be identical.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/markup/random_markup.h"
#include "tests/markup/recording_handler.h"
#include "tests/markup/same_tags.h"
#include "tests/markup/scanner_cases.h"
#include "tests/support/crafted_families.h"
#include "tests/support/every_string.h"
#include "tests/support/reference_markup.h"

namespace {

using namespace std::string_literals;

::testing::AssertionResult sameTags(const std::string& document) {
  return sameTagLists(scan(document), "production", referenceScan(document), "reference");
}

TEST(Equivalence, ScannerTableDocuments) {
  for (const ScannerCase& c : scannerCases()) EXPECT_TRUE(sameTags(c.document)) << "document \"" << shown(c.document) << "\"";
}

// Several sizes of document, and a bias toward markup so that tags get far enough to matter.
TEST(Equivalence, RandomDocuments) {
  std::mt19937 random(20240611);
  const size_t lengths[] = {1, 2, 3, 5, 8, 13, 21, 40, 80, 200, 600};
  size_t documents = 0;
  size_t tags = 0;
  for (const size_t length : lengths) {
    const int count = length <= 40 ? 4000 : 1000;
    for (int i = 0; i < count; ++i) {
      const std::string document = randomMarkup(&random, length);
      ++documents;
      tags += scan(document).size();
      const ::testing::AssertionResult same = sameTags(document);
      if (!same) {
        ADD_FAILURE() << "document \"" << shown(document) << "\": " << same.message();
        return;
      }
    }
  }
  EXPECT_GT(documents, 30000u);
  // The generator must reach complete tags often, or the comparison proves little.
  EXPECT_GT(tags, documents / 4);
}

// Every document of up to six bytes over the bytes that steer the scan.
TEST(Equivalence, EveryShortDocument) {
  const std::string alphabet = {'<', '>', '/', '=', '\'', 'a', ' ', '!', '-', '\n', '\x01'};
  forEveryString(alphabet, 6, [](const std::string& document) {
    const ::testing::AssertionResult same = sameTags(document);
    if (!same) ADD_FAILURE() << "document \"" << shown(document) << "\": " << same.message();
    return static_cast<bool>(same);
  });
}

class CraftedFamilyEquivalence : public ::testing::TestWithParam<size_t> {};

TEST_P(CraftedFamilyEquivalence, SameTagsAtEverySize) {
  const CraftedFamily& family = kCraftedFamilies[GetParam()];
  for (const size_t k : {1, 2, 3, 10, 3000}) {
    const std::string document = family.build(k);
    EXPECT_TRUE(sameTags(document)) << family.name << " k=" << k;
    // Cut short and with a tag after it, the family reaches the other endings.
    EXPECT_TRUE(sameTags(document.substr(0, document.size() - 1))) << family.name << " k=" << k << " cut";
    EXPECT_TRUE(sameTags(document + "<b c=d>")) << family.name << " k=" << k << " followed";
  }
}

INSTANTIATE_TEST_SUITE_P(Families, CraftedFamilyEquivalence,
                         ::testing::Range<size_t>(0, sizeof kCraftedFamilies / sizeof kCraftedFamilies[0]),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           std::string name = kCraftedFamilies[param.param].name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(Equivalence, RealisticHtml) {
  const std::string document = realisticHtml(50);
  EXPECT_TRUE(sameTags(document));
  EXPECT_EQ(scan(document).size(), 50u * 5);
}

// Families joined end to end: what one leaves remembered must not leak into the next.
TEST(Equivalence, CraftedFamiliesInSequence) {
  std::string document;
  for (const CraftedFamily& family : kCraftedFamilies) document += family.build(40) + "<p q=r>";
  EXPECT_TRUE(sameTags(document));
  std::string reversed;
  for (size_t i = sizeof kCraftedFamilies / sizeof kCraftedFamilies[0]; i-- > 0;)
    reversed += kCraftedFamilies[i].build(40) + "<p q=r>";
  EXPECT_TRUE(sameTags(reversed));
}

}  // namespace
