// The scan read a window at a time against the scan of the whole document: for every
// way the document can arrive, the same tags at the same offsets.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/markup/random_markup.h"
#include "tests/markup/recording_handler.h"
#include "tests/markup/same_tags.h"
#include "tests/markup/scanner_cases.h"
#include "tests/support/crafted_families.h"
#include "tests/support/reference_markup.h"

namespace {

using namespace std::string_literals;

::testing::AssertionResult sameTags(const std::vector<RecordedTag>& streamed, const std::vector<RecordedTag>& whole) {
  return sameTagLists(streamed, "streamed", whole, "whole");
}

constexpr size_t kMostBlockBytes = 48;

// Every block size from one byte to kMostBlockBytes, and the document whole in one window.
::testing::AssertionResult sameInEveryBlockSize(const std::string& document) {
  const std::vector<RecordedTag> whole = scan(document);
  for (size_t block = 1; block <= kMostBlockBytes; ++block) {
    ::testing::AssertionResult same = sameTags(scanInBlocks(document, block), whole);
    if (!same) return same << " (blocks of " << block << " bytes)";
  }
  ::testing::AssertionResult same = sameTags(scanInWindows(document, {document.size()}), whole);
  if (!same) return same << " (one window)";
  return same;
}

// Window ends at random offsets, several cuts a document.
::testing::AssertionResult sameInRandomCuts(const std::string& document, std::mt19937* random, int tries) {
  const std::vector<RecordedTag> whole = scan(document);
  for (int t = 0; t < tries; ++t) {
    std::vector<size_t> ends;
    const size_t cuts = std::uniform_int_distribution<size_t>(1, 8)(*random);
    for (size_t c = 0; c < cuts; ++c)
      ends.push_back(std::uniform_int_distribution<size_t>(0, document.size())(*random));
    std::sort(ends.begin(), ends.end());
    ::testing::AssertionResult same = sameTags(scanInWindows(document, ends), whole);
    if (!same) {
      same << " (window ends";
      for (const size_t e : ends) same << ' ' << e;
      return same << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Streaming, ScannerTableDocumentsInEveryBlockSize) {
  std::mt19937 random(7);
  for (const ScannerCase& c : scannerCases()) {
    EXPECT_TRUE(sameInEveryBlockSize(c.document)) << "document \"" << shown(c.document) << "\"";
    EXPECT_TRUE(sameInRandomCuts(c.document, &random, 20)) << "document \"" << shown(c.document) << "\"";
  }
}

TEST(Streaming, CraftedFamiliesInEveryBlockSize) {
  std::mt19937 random(11);
  for (const CraftedFamily& family : kCraftedFamilies) {
    for (const size_t k : {1, 2, 3, 10, 40}) {
      const std::string document = family.build(k);
      for (const std::string& d : {document, document.substr(0, document.size() - 1), document + "<b c=d>"}) {
        EXPECT_TRUE(sameInEveryBlockSize(d)) << family.name << " k=" << k << " \"" << shown(d) << "\"";
        EXPECT_TRUE(sameInRandomCuts(d, &random, 30)) << family.name << " k=" << k << " \"" << shown(d) << "\"";
      }
    }
    // Large: what the window keeps across many slides must still be right.
    const std::string large = family.build(3000) + "<b c=d>";
    for (const size_t block : {7, 64, 1000, 4096}) {
      EXPECT_TRUE(sameTags(scanInBlocks(large, block), scan(large))) << family.name << " blocks of " << block;
    }
    EXPECT_TRUE(sameInRandomCuts(large, &random, 10)) << family.name << " k=3000";
  }
}

TEST(Streaming, FamiliesInSequenceAndRealisticHtml) {
  std::string document;
  for (const CraftedFamily& family : kCraftedFamilies) document += family.build(20) + "<p q=r>";
  document += realisticHtml(30);
  std::mt19937 random(13);
  for (const size_t block : {1, 2, 3, 5, 16, 31, 47, 100, 512}) {
    EXPECT_TRUE(sameTags(scanInBlocks(document, block), scan(document))) << "blocks of " << block;
  }
  EXPECT_TRUE(sameInRandomCuts(document, &random, 50));
}

TEST(Streaming, RandomDocumentsInEveryBlockSizeAndRandomCuts) {
  std::mt19937 random(20240612);
  const size_t lengths[] = {1, 3, 8, 21, 60, 200};
  size_t tags = 0;
  size_t documents = 0;
  for (const size_t length : lengths) {
    const int count = length <= 21 ? 600 : 150;
    for (int i = 0; i < count; ++i) {
      const std::string document = randomMarkup(&random, length);
      ++documents;
      tags += scan(document).size();
      ::testing::AssertionResult same = sameInEveryBlockSize(document);
      if (same) same = sameInRandomCuts(document, &random, 10);
      if (!same) {
        ADD_FAILURE() << "document \"" << shown(document) << "\": " << same.message();
        return;
      }
    }
  }
  EXPECT_GT(tags, documents / 4);
}

// The constructs that keep the window open longest: to the document's end, or far into it.
TEST(Streaming, ConstructsOpenAcrossManyBlocks) {
  const std::string longText = repeatText("x <a href=in>-- ->", 300);
  const struct {
    const char* name;
    std::string document;
  } cases[] = {
      {"unterminated comment", "<a href=before><!--" + longText},
      {"comment closed late", "<!--" + longText + "--><a href=after>"},
      {"unterminated quote", "<a href='" + longText + "<b c=d>"},
      {"quote closed late", "<a href=\"" + longText + "\" x=y><b c=d>"},
      {"long declaration", "<!DOCTYPE x " + repeatText("'<a b>' -- <a c> -- ", 200) + "><a href=after>"},
      {"unterminated declaration", "<!x " + repeatText("\"<a b>\" ", 300)},
      {"declaration failing late", "<!x " + repeatText("y ", 500) + "\x01<a href=after>"},
      {"long unquoted value", "<a href=" + repeatText("abcdefgh", 500) + "><b c=d>"},
      {"long name", "<" + repeatText("abcdefgh", 500) + " x=y><b c=d>"},
  };
  std::mt19937 random(17);
  for (const auto& c : cases) {
    EXPECT_TRUE(sameInEveryBlockSize(c.document)) << c.name;
    EXPECT_TRUE(sameInRandomCuts(c.document, &random, 40)) << c.name;
  }
}

// Raw-text elements, their end tags cut at every byte: the search for the end tag goes on
// in the next window, keeping only the bytes where one may begin.
TEST(Streaming, RawTextSkippedAcrossWindows) {
  const std::string documents[] = {
      "<script><a href=in></script><a href=out>",
      "<SCRIPT type=x>a < b </scripts> </script\t><a href=out></script>",
      "<title>x</title ><style>p{}</STYLE/><textarea><b></textarea\n><xmp></xmp><a href=out>",
      "<script>never closed <a href=in> </scrip",
      "<script/><a href=in><!-- </script> --><a href=out>",
      "<title>" + repeatText("</titl <a href=in> ", 40) + "</title><a href=out>",
      "</script><script x='</script>'>t</script>",
  };
  std::mt19937 random(19);
  for (const std::string& document : documents) {
    const std::vector<RecordedTag> whole = scanWithOptions(document, SkipRawText);
    for (size_t block = 1; block <= kMostBlockBytes; ++block) {
      EXPECT_TRUE(sameTags(scanInBlocks(document, block, SkipRawText), whole))
          << "blocks of " << block << " \"" << shown(document) << "\"";
    }
    for (int t = 0; t < 30; ++t) {
      std::vector<size_t> ends;
      for (int c = 0; c < 4; ++c) ends.push_back(std::uniform_int_distribution<size_t>(0, document.size())(random));
      std::sort(ends.begin(), ends.end());
      EXPECT_TRUE(sameTags(scanInWindows(document, ends, SkipRawText), whole)) << "\"" << shown(document) << "\"";
    }
  }
  // Without the option nothing is skipped, in windows as whole.
  EXPECT_TRUE(sameTags(scanInBlocks(documents[0], 3), scan(documents[0])));
  EXPECT_EQ(scanWithOptions(documents[0], SkipRawText).size(), 3u);
}

// Past the records kept while a tag is read, the tag is read a second time: once to record
// every attribute of a complete tag, once to mark the starts of one that backs out.
TEST(Streaming, TagsWithMoreAttributesThanRecords) {
  const std::string many = repeatText(" b c=d", 35000);
  const std::vector<std::string> documents = {
      "<a" + many + "><x y=z>",
      // Each inner "<a" is an attribute of the first tag and a tag of its own: all back out.
      repeatText("<a b c=d ", 25000) + "\x01<x y=z>",
      "<a" + many,
  };
  for (const std::string& document : documents) {
    const std::vector<RecordedTag> whole = scan(document);
    // The reference reads each inner tag of the second to its end: quadratic, so not there.
    if (&document != &documents[1]) {
      EXPECT_EQ(whole, referenceScan(document));
    }
    for (const size_t block : {65536, 1 << 20}) {
      EXPECT_TRUE(sameTags(scanInBlocks(document, block), whole)) << "blocks of " << block;
    }
  }
  EXPECT_EQ(scan(documents[0]).front().attributes.size(), 35000u * 2);
}

}  // namespace
