/*
 * Holds the lookups from a tag's name to its link attributes to one another: the APR table, the
 * quick filter, linkAttributesOf, findAddedLinkRows, and tagNameRowOf, whose one row must carry
 * the others' answers. The later tests draw their names from the rows themselves as well as from
 * fixed lists, so a new row is asked for there without an edit. Finding an attribute inside a row
 * is checked against containsNoCase in the same way.
 */
#include <apr_general.h>
#include <apr_pools.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "links/report/link_table.h"

namespace {

// The quick filter may let through names the table lacks, but must never hide a row.
TEST(LinkTable, FilterNeverHidesARow) {
  // APR must be initialized before a pool is made, and the table is built from that pool, so the
  // pool is destroyed last, after the final lookup.
  ASSERT_EQ(apr_initialize(), APR_SUCCESS);
  apr_pool_t* pool = nullptr;
  ASSERT_EQ(apr_pool_create(&pool, nullptr), APR_SUCCESS);
  apr_table_t* table = makeLinkTable(pool);

  std::vector<std::string> names = {"a",     "applet", "area",   "bgsound", "body",   "embed",  "fig",
                                    "frame", "iframe", "img",    "input",   "layer",  "link",   "object",
                                    "overlay", "script", "table", "td",     "th",     "A",      "IMG",
                                    "Script", "base",  "p",      "div",     "strong", "title",  "tr",
                                    "abbr",  "scripts", "tablex", "", std::string(40, 'a')};
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (char x : letters) {
    names.push_back(std::string(1, x));
    // The braces make a string of two characters; with parentheses x would be taken as a count.
    for (char y : letters) names.push_back(std::string{x, y});
  }
  int rows = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // APR compares table keys without regard to ASCII case, which is why "IMG" finds the row of
    // "img". A null answer means there is no such key.
    const char* const row = apr_table_get(table, name.c_str());
    if (row) {
      ++rows;
      EXPECT_TRUE(mayBeLinkTag(name.c_str()));
    }
    // The reporter's own lookup gives the table's answer.
    const char* const own = linkAttributesOf(name.c_str());
    // A std::string must not be built from a null pointer, so a missing row is compared as the
    // text "(none)".
    EXPECT_EQ(own ? std::string(own) : "(none)", row ? std::string(row) : "(none)");
  }
  // A tag that is not among the names above is not asked for, so a new row needs its tag in that
  // list and a change to the first number.
  EXPECT_EQ(rows, 19 + 3 + 3);  // the rows, three written in capitals, and a, td, th met again
  EXPECT_FALSE(mayBeLinkTag("p"));
  EXPECT_FALSE(mayBeLinkTag("div"));
  apr_pool_destroy(pool);
  apr_terminate();
}

}  // namespace

namespace {

// The names a page may give a tag: every row's, in capitals, with a letter more or less, and
// others of a page's common tags.
std::vector<std::string> tagNamesToAsk() {
  std::vector<std::string> names = {"base",  "BASE",   "Base",  "template", "TEMPLATE", "templates", "html", "head",
                                    "body",  "br",     "BR",    "title",    "noscript", "noframes",  "style", "script",
                                    "meta",  "link",   "LINK",  "basefont", "bgsound",  "div",       "span",  "p",
                                    "",      "\xc4",   "1a",    "a1",       "image",    "svg",       "imgs",  "i",
                                    "video", "VIDEO",  "q",     "Q",        "source",   "Source",    "track", "form",
                                    std::string(31, 'a'), std::string(32, 'a'), "b", "basex"};
  const char* tag = nullptr;
  const char* list = nullptr;
  for (size_t i = 0; linkTableRow(i, &tag, &list); ++i) {
    std::string name = tag;
    names.push_back(name);
    names.push_back(name + "x");
    // A one-letter tag such as "a" gives the empty name here.
    names.push_back(name.substr(0, name.size() - 1));
    // This arithmetic holds for the letters a to z alone, so it relies on the rows writing their
    // tags in lower case without digits.
    for (char& c : name) c = static_cast<char>(c - 'a' + 'A');
    names.push_back(name);
  }
  for (size_t i = 0; const AddedLinkRow* row = addedLinkRowAt(i); ++i) {
    std::string name = row->tag;
    names.push_back(name);
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    names.push_back(name);
  }
  return names;
}

// Folds name but not word, so word has to be in lower case already: ("IMG", "img") is true,
// ("img", "IMG") is false. Bytes past ASCII are compared as they are.
bool sameNoCase(const std::string& name, const char* word) {
  if (name.size() != std::strlen(word)) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != word[i]) return false;
  }
  return true;
}

// The one lookup gives each answer the reporter had from a lookup of its own.
TEST(TagNameRows, AnswerAsTheSeparateLookupsDo) {
  // These two lists are the test's own statement of which names carry the head facts. A name may
  // be in both, as "head" and "html" are, so the facts are tested bit by bit.
  const char* const headTags[] = {"html",  "head",     "base",     "basefont", "bgsound", "link",    "meta",
                                  "title", "noscript", "noframes", "style",    "script",  "template"};
  const char* const headEndTags[] = {"head", "body", "html", "br"};
  for (const std::string& name : tagNamesToAsk()) {
    SCOPED_TRACE(name);
    const TagNameRow& row = tagNameRowOf(name.c_str());
    const char* const list = linkAttributesOf(name.c_str());
    EXPECT_EQ(row.linkAttributes ? std::string(row.linkAttributes) : "(none)", list ? std::string(list) : "(none)");
    if (list) {
      EXPECT_EQ(row.linkAttributesLength, std::strlen(list));
    }
    size_t count = 0;
    const AddedLinkRow* const added = findAddedLinkRows(name.c_str(), &count);
    EXPECT_EQ(row.added, added);
    EXPECT_EQ(row.addedCount, count);
    bool standsInHead = false;
    for (const char* t : headTags) standsInHead |= sameNoCase(name, t);
    bool endsHead = false;
    for (const char* t : headEndTags) endsHead |= sameNoCase(name, t);
    EXPECT_EQ((row.facts & StandsInHeadName) != 0, standsInHead);
    EXPECT_EQ((row.facts & EndsHeadName) != 0, endsHead);
    EXPECT_EQ((row.facts & BaseTagName) != 0, sameNoCase(name, "base"));
    EXPECT_EQ((row.facts & TemplateTagName) != 0, sameNoCase(name, "template"));
    // A name with a row is written as the row writes it, but for ASCII case.
    if (row.name) {
      EXPECT_TRUE(sameNoCase(name, row.name));
      EXPECT_EQ(row.nameLength, name.size());
    } else {
      EXPECT_EQ(row.nameLength, 0u);
    }
  }
}

// Finding a name in a row gives containsNoCase's answer, as the list's bytes that match it,
// whether the name comes NUL-terminated or as the bytes a page writes before more of it.
TEST(TagNameRows, FindInARowAsContainsNoCase) {
  const std::vector<std::string> names = {"href", "HREF", "Href",  "src",   "SRC",   "lowsrc", "LowSrc", "rc",
                                          "ref",  "h",    "",      "f l",   "srcset", "hreff", "href ", "background",
                                          "back", "data", "code",  "ping",  "c",     "ata",    "x",      "lowsrc src",
                                          "href lowsrc src", "href lowsrc srcx", std::string(40, 'h'), "alt", "WIDTH", "h\xc4", "c s", "C S", "f  l",
                                          " ", "lowsrc srcs", "ef"};
  const char* tag = nullptr;
  const char* list = nullptr;
  for (size_t i = 0; linkTableRow(i, &tag, &list); ++i) {
    const TagNameRow& row = tagNameRowOf(tag);
    ASSERT_TRUE(row.linkAttributes);
    for (const std::string& name : names) {
      SCOPED_TRACE(std::string(tag) + " / " + name);
      const int contains = containsNoCase(list, name.c_str());
      // 99 is longer than any name asked for, so a length that was never set cannot pass for a
      // right one.
      size_t length = 99;
      const char* const found = findInLinkRow(row, name.c_str(), SIZE_MAX, &length);
      EXPECT_EQ(found != nullptr, contains == 1);
      if (found) {
        EXPECT_EQ(length, name.size());
        EXPECT_TRUE(sameNoCase(name, std::string(found, length).c_str()));
        // The match must point into the row's own list, not into the name asked for, and must end
        // within that list.
        EXPECT_GE(found, row.linkAttributes);
        EXPECT_LE(found + length, row.linkAttributes + row.linkAttributesLength);
      }
      const std::string written = name + "ef=x>";
      length = 99;
      // Here the length bounds the name, where SIZE_MAX above left it to the NUL. For "h" the
      // bytes are "hef=x>", and only the first may be compared.
      const char* const spanFound = findInLinkRow(row, written.data(), name.size(), &length);
      EXPECT_EQ(spanFound != nullptr, contains == 1);
      if (spanFound && found) {
        EXPECT_EQ(std::string(spanFound, length), std::string(found, name.size()));
      }
    }
  }
}

}  // namespace
