// The fast path against the whole parse: every short string over the bytes that decide
// which path a link takes, against bases that differ in what the fast path reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

#if defined(QV_WIDE_COMMON_LINKS)

// The widths this CPU runs, each against the byte loops.
struct Width {
  const char* name;
  bool (*resolve)(const FastBase&, const char*, size_t, CommonLink*);
};

std::vector<Width> widthsHere() {
  std::vector<Width> widths{{"sse2", resolveCommonSse2}};
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) widths.push_back({"avx2", resolveCommonAvx2});
  return widths;
}

// The link copied into a block of its own length, so that a read past its end is a read
// past the block (for the sanitizers' builds).
::testing::AssertionResult sameAsPlain(const Width& width, const FastBase& fast, const std::string& text) {
  std::vector<char> block(text.begin(), text.end());
  const char* link = block.empty() ? "" : block.data();
  CommonLink plain{nullptr, 0, 0};
  CommonLink wide{nullptr, 0, 0};
  const bool plainTakes = resolveCommonPlain(fast, link, block.size(), &plain);
  const bool wideTakes = width.resolve(fast, link, block.size(), &wide);
  if (plainTakes != wideTakes) {
    return ::testing::AssertionFailure() << width.name << " takes <" << text << ">: " << wideTakes;
  }
  if (plainTakes && (plain.head != wide.head || plain.headLength != wide.headLength || plain.tailStart != wide.tailStart)) {
    return ::testing::AssertionFailure() << width.name << " resolves <" << text << "> apart";
  }
  return ::testing::AssertionSuccess();
}

struct PreparedBase {
  UrlScratch scratch;
  UrlRecord base;
  FastBase fast{};
};

void prepare(const char* text, PreparedBase* prepared) {
  ASSERT_TRUE(parseUrl(text, std::strlen(text), nullptr, &prepared->base, &prepared->scratch)) << text;
  prepareFastBase(prepared->base, &prepared->fast);
}

// Every short string over the bytes the classes tell apart and their neighbours, set at
// each distance from the 16-byte loads' edges: alone, after padding, before it, and after
// an absolute URL's host. Against a base the relative readings take and one they do not.
TEST(WideCommonLinks, AnswerAsTheByteLoopsOnEveryShortStringAtEveryOffset) {
  const std::string alphabet = std::string("./?#:%'`\\\"<>a{}\x7F\x80 \0", 19) + "\xFF";
  const std::string pad(64, 'b');
  const size_t pads[] = {0, 1, 3, 4, 7, 8, 11, 12, 13, 15, 16, 17, 28, 31, 32, 44, 47, 48, 60};
  PreparedBase usable;
  prepare("https://h/d/e/p.html?q", &usable);
  PreparedBase opaque;
  prepare("mailto:x", &opaque);
  size_t compared = 0;
  for (const Width& width : widthsHere()) {
    for (const FastBase* fast : {&usable.fast, &opaque.fast}) {
      forEveryString(alphabet, 3, [&](const std::string& s) {
        for (const size_t k : pads) {
          for (const std::string& link : {pad.substr(0, k) + s, s + pad.substr(0, k), "./" + pad.substr(0, k) + s,
                                          "http://h.example/" + pad.substr(0, k) + s}) {
            if (link.size() > 64 + 3) continue;
            EXPECT_TRUE(sameAsPlain(width, *fast, link));
            ++compared;
          }
        }
        return !::testing::Test::HasFailure();
      });
      // Longer strings over the bytes that steer the readings, alone.
      forEveryString(std::string("./?#:%'`a\\ \x80"), 5, [&](const std::string& link) {
        EXPECT_TRUE(sameAsPlain(width, *fast, link));
        ++compared;
        return !::testing::Test::HasFailure();
      });
    }
  }
  EXPECT_GT(compared, 1000000u);
}

// Each byte value at each position of the common links and of every shorter start of them:
// each class by each load, the short gathering included, and the links of 64 bytes and more.
TEST(WideCommonLinks, AnswerAsTheByteLoopsForEveryByteAtEveryPosition) {
  const char* const templates[] = {
      "example_should.html#timeout",
      "../guide/byte.html?x=1#s",
      "https://www.example.org/array?q=package&n=5",
      "/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z/0/1/2/3/4/5/6.html",
  };
  PreparedBase usable;
  prepare("http://h/a/", &usable);
  for (const Width& width : widthsHere()) {
    for (const char* text : templates) {
      const std::string whole(text);
      for (size_t length = 1; length <= whole.size(); ++length) {
        std::string link = whole.substr(0, length);
        for (size_t i = 0; i < length; ++i) {
          const char kept = link[i];
          for (unsigned b = 0; b < 256; ++b) {
            link[i] = static_cast<char>(b);
            ASSERT_TRUE(sameAsPlain(width, usable.fast, link));
          }
          link[i] = kept;
        }
      }
    }
  }
}

// The common links are taken by every width, as by the loops.
TEST(WideCommonLinks, TakeTheCommonLinks) {
  PreparedBase prepared;
  prepare("https://h/d/e/p.html?q", &prepared);
  const struct {
    const char* link;
    const char* href;
  } rows[] = {{"example_should.html#timeout", "https://h/d/e/example_should.html#timeout"},
              {"../guide/byte.html", "https://h/d/guide/byte.html"},
              {"../../../_static/move.gif", "https://h/_static/move.gif"},
              {"#parent-15", "https://h/d/e/p.html?q#parent-15"},
              {"?page=2", "https://h/d/e/p.html?page=2"},
              {"/r/s.html", "https://h/r/s.html"},
              {"https://www.example.org/array?q=package&n=5", "https://www.example.org/array?q=package&n=5"},
              {"x/it's.html#a'b", "https://h/d/e/x/it's.html#a'b"}};
  for (const Width& width : widthsHere()) {
    for (const auto& row : rows) {
      CommonLink common{nullptr, 0, 0};
      const size_t n = std::strlen(row.link);
      ASSERT_TRUE(width.resolve(prepared.fast, row.link, n, &common)) << width.name << " " << row.link;
      EXPECT_EQ(std::string(common.head, common.headLength) + (row.link + common.tailStart), row.href)
          << width.name << " " << row.link;
    }
  }
}

#endif

}  // namespace
