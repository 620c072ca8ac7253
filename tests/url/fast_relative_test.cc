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
      const std::string fastHref = std::string(fast.href.data(), head) + link.substr(tail);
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

// Links of only a query or a fragment, and none at all, take the base up to where they begin.
TEST(FastRelative, QueryAndFragmentLinksKeepTheBaseBeforeThem) {
  UrlScratch scratch;
  UrlRecord base;
  const char* baseText = "https://h/d/p.html?q=1#top";
  ASSERT_TRUE(parseUrl(baseText, std::strlen(baseText), nullptr, &base, &scratch));
  FastBase fast{};
  prepareFastBase(base, &fast);
  const struct {
    const char* link;
    const char* href;
  } rows[] = {{"#sec-2", "https://h/d/p.html?q=1#sec-2"},
              {"?page=2", "https://h/d/p.html?page=2"},
              {"?a#b", "https://h/d/p.html?a#b"},
              {"", "https://h/d/p.html?q=1"},
              {"#", "https://h/d/p.html?q=1#"}};
  for (const auto& row : rows) {
    size_t head = 0;
    size_t tail = 0;
    ASSERT_TRUE(resolveFast(fast, row.link, std::strlen(row.link), &head, &tail)) << row.link;
    EXPECT_EQ(std::string(fast.href.data(), head) + (row.link + tail), row.href) << row.link;
  }
}

// Every short string after each scheme prefix over the bytes that decide a host and a path:
// what is taken for its own serialization must be what the whole parse writes of it.
TEST(SerializedHttpUrl, IsTakenOnlyWhenTheWholeParseWritesItAsItIs) {
  const std::string alphabet = std::string("a1-./?#:@%A\\ x", 14);
  const char* const prefixes[] = {"http://", "https://", "http:/", "HTTP://", "ws://", "http://a"};
  UrlScratch scratch;
  UrlRecord base;
  ASSERT_TRUE(parseUrl("https://b/c/d", 13, nullptr, &base, &scratch));
  size_t taken = 0;
  for (const char* prefix : prefixes) {
    forEveryString(alphabet, 5, [&](const std::string& rest) {
      const std::string link = prefix + rest;
      if (!isSerializedHttpUrl(link.data(), link.size())) return true;
      ++taken;
      UrlRecord url;
      const bool ok = parseUrl(link.data(), link.size(), &base, &url, &scratch);
      EXPECT_TRUE(ok) << link;
      EXPECT_EQ(ok ? hrefString(url) : "", link);
      return !::testing::Test::HasFailure();
    });
  }
  EXPECT_GT(taken, 1000u);
}

// The hosts the short strings cannot spell: numbers, Punycode labels, ports, long labels.
TEST(SerializedHttpUrl, LeavesNumbersPunycodeAndPortsToTheWholeParse) {
  const struct {
    const char* link;
    bool taken;
  } rows[] = {{"https://docs.example.org/a/b.html?x=1&y=2#z", true},
              {"http://a-b.c/d:e/f", true},
              {"http://1.2.3.4/", false},
              {"http://a.1/", false},
              {"http://a.0x1/", false},
              {"http://a.b1/", true},
              {"http://xn--nxasmq6b.com/", false},
              {"http://a.xn--p1ai/", false},
              {"http://axn--b.com/", true},
              {"http://h:80/", false},
              {"http://u@h/", false},
              {"http://h/a/../b", false},
              {"http://h/%7e", false},
              {"http://h", false},
              {"http://h/\\", false},
              {"http://h/it's?q='", false},
              {"http://h/it's#'", true}};
  UrlScratch scratch;
  for (const auto& row : rows) {
    const size_t n = std::strlen(row.link);
    EXPECT_EQ(isSerializedHttpUrl(row.link, n), row.taken) << row.link;
    UrlRecord url;
    if (row.taken) {
      EXPECT_TRUE(parseUrl(row.link, n, nullptr, &url, &scratch) && hrefString(url) == row.link) << row.link;
    }
  }
}

}  // namespace
