// The fast path against the whole parse: every short string over the bytes that decide
// which path a link takes, against bases that differ in what the fast path reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "links/url/fast_relative.h"
#include "links/url/url_parser.h"
#include "tests/support/every_string.h"
#include "tests/support/href_string.h"

namespace {

TEST(FastRelative, GivesWhatTheWholeParseGivesOrLeavesTheLinkToIt) {
  const char* const bases[] = {"http://h/",      "https://u:p@h:8080/a/b/c?q#f",
                               "http://h/a/",    "ws://[::1]/x",
                               "http://h/%2e/a", "sc://h/a/b",
                               "file:///C:/a/b", "mailto:x"};
  // Dots and slashes for dot segments, and one byte of each kind the classes tell apart.
  const std::string alphabet = std::string("./?#:%a\\' `\"", 12) + "\xC3";
  size_t taken = 0;
  size_t checked = 0;
  for (const char* baseText : bases) {
    SCOPED_TRACE(baseText);
    UrlScratch scratch;
    UrlRecord base;
    ASSERT_TRUE(parseUrl(baseText, std::strlen(baseText), nullptr, &base, &scratch));
    FastBase fast{};
    prepareFastBase(base, &fast);
    forEveryString(alphabet, 5, [&](const std::string& link) {
      size_t head = 0;
      size_t tail = 0;
      if (!resolveFast(fast, link.data(), link.size(), &head, &tail)) return true;
      ++taken;
      UrlRecord url;
      const bool ok = parseUrl(link.data(), link.size(), &base, &url, &scratch);
      const std::string fastHref = std::string(fast.directory.data(), head) + link.substr(tail);
      EXPECT_TRUE(ok) << link;
      EXPECT_EQ(fastHref, ok ? hrefString(url) : "") << "link <" << link << ">";
      ++checked;
      return !::testing::Test::HasFailure();
    });
  }
  // The common links must take the fast path, or it was never tried.
  EXPECT_GT(taken, 10000u);
  EXPECT_EQ(checked, taken);
}

TEST(FastRelative, TakesTheCommonLinks) {
  UrlScratch scratch;
  UrlRecord base;
  const char* baseText = "https://h/d/e/p.html?q";
  ASSERT_TRUE(parseUrl(baseText, std::strlen(baseText), nullptr, &base, &scratch));
  FastBase fast{};
  prepareFastBase(base, &fast);
  const char* const common[] = {"a.html",     "../_static/x.css?v=1", "./b/c.html#top",      "/root.html",
                                "x.html#a:b", "../../../up.html",     "a_b-c~d.html?x=1&y=2"};
  for (const char* link : common) {
    size_t head = 0;
    size_t tail = 0;
    EXPECT_TRUE(resolveFast(fast, link, std::strlen(link), &head, &tail)) << link;
  }
}

}  // namespace
