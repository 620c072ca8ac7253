// Resolution against a base as browsers resolve, on the examples of RFC 3986 section 5.4
// (which browsers agree with), and the whitespace rule before it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "links/report/resolve_link.h"
#include "tests/support/every_string.h"
#include "tests/support/href_string.h"

namespace {

// Folds the three forms a ResolvedLink can take into one string, so that the tables below need a
// single comparison. The resolver is new on each call, so no base is carried over from one case to
// the next.
std::string resolved(const char* base, const std::string& value) {
  UrlResolver* resolver = makeUrlResolver();
  setDocumentUrl(resolver, base);
  LinkText cleaned{};
  const ResolvedLink link = resolveLink(resolver, value.data(), value.size(), &cleaned);
  std::string result;
  // A link given as head and tail has to be joined to be compared. Both come with lengths, so
  // neither is read as a NUL-terminated string.
  if (link.head) {
    result = std::string(link.head, link.headLength) + std::string(link.tail, link.tailLength);
  } else if (link.url) {
    result = hrefString(*link.url);
  } else {
    // Neither form is set when nothing could be resolved, and the link's own text is the answer:
    // base "d/" with "a.html" gives "a.html", and "  " without a base gives "", its spaces already
    // dropped.
    result.assign(link.written, link.writtenLength);
  }
  // The link is made of pointers, which may lead into the resolver or the cleaned text, so both
  // are released after the bytes have been copied into the result.
  freeUrlResolver(resolver);
  releaseLinkText(&cleaned);
  return result;
}

struct Resolution {
  const char* link;
  const char* expected;
};

// Section 5.4, base "http://a/b/c/d;p?q".
TEST(ResolveLink, NormalExamplesOfTheRfc) {
  // The base's last segment "d;p" goes before the link is added, which leaves /b/c/. So "../g"
  // also takes away "c" and gives /b/g, while "?y" keeps the whole path and replaces the query
  // alone.
  const Resolution cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      // The RFC's "http://g": an empty path of an http URL is written "/", the same URL by
      // the RFC's own scheme-based normalization (section 6.2.3).
      {"//g", "http://g/"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
  };
  for (const Resolution& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(resolved("http://a/b/c/d;p?q", c.link), c.expected);
  }
}

TEST(ResolveLink, AbnormalExamplesOfTheRfc) {
  // /b/c/ has two segments to give up, so the third ".." of "../../../g" finds nothing to remove
  // and the result stays at the root, /g. Dots after "?" or "#" are not path segments and are left
  // as written.
  const Resolution cases[] = {
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http://a/b/c/g"},  // the reading the RFC keeps for backward compatibility, as browsers read it
  };
  for (const Resolution& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(resolved("http://a/b/c/d;p?q", c.link), c.expected);
  }
}

TEST(ResolveLink, WhitespaceRuleAndWhatCannotBeResolved) {
  struct Case {
    const char* what;
    const char* base;
    std::string link;
    const char* expected;
  };
  const Case cases[] = {
      {"spaces around are dropped", "http://h/d/", " \t\f a.html \r\n", "http://h/d/a.html"},
      {"tab, line feed and CR inside are dropped", "http://h/d/", "a\n.ht\tm\rl", "http://h/d/a.html"},
      {"a form feed inside stays, percent-encoded", "http://h/d/", "a\f.html", "http://h/d/a%0C.html"},
      {"a space inside is percent-encoded", "http://h/d/", " a b.html ", "http://h/d/a%20b.html"},
      {"absolute links stay", "http://h/d/", "mailto:me@example.org", "mailto:me@example.org"},
      {"javascript stays", "http://h/d/", "javascript:void(0)", "javascript:void(0)"},
      {"data stays", "http://h/d/", "data:text/plain;base64,SGk=", "data:text/plain;base64,SGk="},
      {"the base's scheme for //", "https://h/d/", "//cdn/x.js", "https://cdn/x.js"},
      {"a relative base resolves nothing", "d/", "a.html", "a.html"},
      {"an empty base resolves nothing", "", "../a.html", "../a.html"},
      {"a space in the base is percent-encoded", "http://h/a b/", "x", "http://h/a%20b/x"},
      {"a base that is no URL resolves nothing", "http://h:b/", "x", "x"},
      {"an empty link is the base without its fragment", "http://h/d/p?q#f", "", "http://h/d/p?q"},
      {"a fragment alone", "http://h/d/p?q#f", "#top", "http://h/d/p?q#top"},
      {"an empty value stays empty without a base", "", "  ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(resolved(c.base, c.link), c.expected);
  }
}

// Without a base, a value with no scheme is turned away before the parser: on every short
// string over the bytes that open, continue and end a scheme, the outcome is the whole parse's.
TEST(ResolveLink, WithoutABaseTheSchemeCheckIsTheParsersOwn) {
  // One resolver and one cleaned text serve all the strings, so this also checks that nothing left
  // by one value changes the outcome of the next.
  UrlResolver* resolver = makeUrlResolver();
  setDocumentUrl(resolver, nullptr);
  UrlRecord url;
  UrlScratch scratch;
  LinkText cleaned{};
  static const char kBytes[] = "aZ9+-.:/\x01 %\xc3#?";
  // The size less one keeps the literal's closing NUL out of the 14 bytes, which make 38,416
  // strings of length four alone.
  const bool same = forEveryString(std::string(kBytes, sizeof kBytes - 1), 4, [&](const std::string& value) {
    const ResolvedLink link = resolveLink(resolver, value.data(), value.size(), &cleaned);
    std::string written;
    // Copied out before cleaned is filled again below, since the link may refer to its bytes.
    if (link.url) written = hrefString(*link.url);
    // The whitespace rule first, as resolveLink applies it.
    cleanLinkValue(value.data(), value.size(), &cleaned);
    // With no base the parse succeeds just for a value that has its own scheme. "9:" fails, as a
    // scheme starts with a letter, and the expected text is then empty.
    const bool parsed = parseUrl(cleaned.bytes, cleaned.length, nullptr, &url, &scratch);
    const std::string expected = parsed ? hrefString(url) : std::string();
    // PrintToString escapes bytes such as \x01 and \xc3, so the failing value can be read in the
    // message.
    EXPECT_EQ(link.url != nullptr, parsed) << "value " << testing::PrintToString(value);
    EXPECT_EQ(written, expected) << "value " << testing::PrintToString(value);
    // EXPECT_EQ yields no value, so both comparisons are repeated here to tell forEveryString how
    // this string fared.
    return (link.url != nullptr) == parsed && written == expected;
  });
  EXPECT_TRUE(same);
  freeUrlResolver(resolver);
  releaseLinkText(&cleaned);
}

}  // namespace
