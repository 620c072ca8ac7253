// The parser against cases of our own, grouped by the part of the parsing they test; each
// expected value is what Node's URL gives, unless a comment says otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "links/url/url_parser.h"
#include "tests/support/href_string.h"

namespace {

struct Case {
  const char* input;
  const char* base;      // null for none
  const char* expected;  // null when the value is no URL
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("input <") + c.input + "> base <" + (c.base ? c.base : "null") + ">");
    UrlScratch scratch;
    UrlRecord base;
    if (c.base) {
      ASSERT_TRUE(parseUrl(c.base, std::strlen(c.base), nullptr, &base, &scratch));
    }
    UrlRecord url;
    const bool ok = parseUrl(c.input, std::strlen(c.input), c.base ? &base : nullptr, &url, &scratch);
    const std::string href = ok ? hrefString(url) : std::string();
    if (c.expected) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(href, c.expected);
    } else {
      EXPECT_FALSE(ok) << href;
    }
  }
}

}  // namespace

// Leading and trailing C0 controls and spaces go; the scheme is read in lower case.
TEST(UrlCases, SchemeAndTrimming) {
  runCases({
      {"  http://a/b  ", nullptr, "http://a/b"},
      {"HTTP://A/", nullptr, "http://a/"},
      {"h+t-t.p:x", nullptr, "h+t-t.p:x"},
      {"1http://a/", nullptr, nullptr},
      {"a", nullptr, nullptr},
      {":foo", "http://h/d/", "http://h/d/:foo"},
  });
}

// Special schemes read backslashes as slashes, need a host and drop their default port.
TEST(UrlCases, SpecialSchemesAndSlashes) {
  runCases({
      {"http:\\\\a\\b\\c", nullptr, "http://a/b/c"},
      {"http:a/b", nullptr, "http://a/b"},
      {"http:/a/b", nullptr, "http://a/b"},
      {"http:///a/b", nullptr, "http://a/b"},
      {"http:a", "http://h/d/p", "http://h/d/a"},
      {"https:a", "http://h/d/p", "https://a/"},
      {"ws://h:80/", nullptr, "ws://h/"},
      {"wss://h:443/", nullptr, "wss://h/"},
      {"ftp://h:21/", nullptr, "ftp://h/"},
      {"http://h:0080/", nullptr, "http://h/"},
      {"http://h:65535/", nullptr, "http://h:65535/"},
      {"http://h:65536/", nullptr, nullptr},
      {"http://h:8x/", nullptr, nullptr},
      {"http://:80/", nullptr, nullptr},
      {"http://h", nullptr, "http://h/"},
      {"sc://h", nullptr, "sc://h"},
      {"sc:\\\\h\\p", nullptr, "sc:\\\\h\\p"},
  });
}

// The last @ ends the userinfo; the first colon starts the password.
TEST(UrlCases, Userinfo) {
  runCases({
      {"http://u:p@h/", nullptr, "http://u:p@h/"},
      {"http://u@h/", nullptr, "http://u@h/"},
      {"http://:@h/", nullptr, "http://h/"},
      {"http://a@b@h/", nullptr, "http://a%40b@h/"},
      {"http://u:p:q@h/", nullptr, "http://u:p%3Aq@h/"},
      {"http://@h/", nullptr, "http://h/"},
      {"http://u @h/", nullptr, "http://u%20@h/"},
      {"http://us%er:pa ss@h/", nullptr, "http://us%er:pa%20ss@h/"},
  });
}

// Hosts percent-decoded and to ASCII; forbidden code points fail.
TEST(UrlCases, Hosts) {
  runCases({
      {"http://EXAMPLE.com./", nullptr, "http://example.com./"},
      {"http://a..b/", nullptr, "http://a..b/"},
      {"http://exa mple/", nullptr, nullptr},
      {"http://ex%41mple/", nullptr, "http://example/"},
      {"http://a%25b/", nullptr, nullptr},
      {"http://a<b/", nullptr, nullptr},
      {"http://a^b/", nullptr, nullptr},
      {"http://a|b/", nullptr, nullptr},
      {"sc://a%b^/", nullptr, nullptr},
      {"sc://a b/", nullptr, nullptr},
      {"sc://ÿ/", nullptr, "sc://%C3%BF/"},
      {"http://ÿ.com/", nullptr, "http://xn--wda.com/"},
      {"http://Bücher.de/", nullptr, "http://xn--bcher-kva.de/"},
      {"http://xn--bcher-kva.de/", nullptr, "http://xn--bcher-kva.de/"},
      // An ASCII domain is kept lower-cased, a label that is no Punycode too; past ASCII the
      // whole domain goes through UTS #46, where such a label fails.
      {"http://xn--a.com/", nullptr, "http://xn--a.com/"},
      {"http://XN--A.com/", nullptr, "http://xn--a.com/"},
      {"http://xn--a.bü/", nullptr, nullptr},
      {"http://faß.de/", nullptr, "http://xn--fa-hia.de/"},
      // UTS #46 with the URL Standard's flags: symbols and punctuation kept, hyphens and
      // label lengths unchecked, the bidi and joiner rules checked.
      {"http://☕.example/", nullptr, "http://xn--53h.example/"},
      {"http://a~ü/", nullptr, "http://xn--a~-yka/"},
      {"http://¡/", nullptr, "http://xn--7a/"},
      {"http://᧚/", nullptr, "http://xn--pkf/"},
      {"http://-†/", nullptr, "http://xn----xhn/"},
      {"http://a†--/", nullptr, "http://xn--a---kp0a/"},
      {"http://x01234567890123456789012345678901234567890123456789012345678901†/", nullptr,
       "http://xn--x01234567890123456789012345678901234567890123456789012345678901-6963b/"},
      {"http://ש1٣/", nullptr, nullptr},
      {"http://a\u200Db/", nullptr, nullptr},
      {"http://a\u00ADb/", nullptr, "http://ab/"},
      {"http://a_b.Bücher.de/", nullptr, "http://a_b.xn--bcher-kva.de/"},
      {"http://x。Bücher．de｡/", nullptr, "http://x.xn--bcher-kva.de./"},
      {"http://a..bü/", nullptr, "http://a..xn--b-eha/"},
  });
}

// IPv4 in decimal, octal and hex parts; a last label that is a number makes the host an address.
TEST(UrlCases, Ipv4) {
  runCases({
      {"http://0x7f.1/", nullptr, "http://127.0.0.1/"},
      {"http://127.1/", nullptr, "http://127.0.0.1/"},
      {"http://0177.0.0.1/", nullptr, "http://127.0.0.1/"},
      {"http://4294967295/", nullptr, "http://255.255.255.255/"},
      {"http://4294967296/", nullptr, nullptr},
      {"http://1.2.3.4.5/", nullptr, nullptr},
      {"http://1.2.3.256/", nullptr, nullptr},
      {"http://1.2.65536/", nullptr, nullptr},
      {"http://0x/", nullptr, "http://0.0.0.0/"},
      {"http://1.2.3.09/", nullptr, nullptr},
      {"http://a.1/", nullptr, nullptr},
      {"http://1.a/", nullptr, "http://1.a/"},
      {"http://1.2.3.4./", nullptr, "http://1.2.3.4/"},
      {"http://0x100000000/", nullptr, nullptr},
      // Each part written with exactly its digits: 10 and 100 are where a digit is added.
      {"http://10.0.0.1/", nullptr, "http://10.0.0.1/"},
      {"http://9.99.100.255/", nullptr, "http://9.99.100.255/"},
  });
}

// IPv6 read in any form and written compressed.
TEST(UrlCases, Ipv6) {
  runCases({
      {"http://[::1]:8080/x", nullptr, "http://[::1]:8080/x"},
      {"http://[0000:0000:0000:0000:0000:0000:0000:0001]/", nullptr, "http://[::1]/"},
      {"http://[1:0:0:2:0:0:0:3]/", nullptr, "http://[1:0:0:2::3]/"},
      {"http://[1:0:0:2:0:0:3:4]/", nullptr, "http://[1::2:0:0:3:4]/"},
      {"http://[1:0:2:0:3:0:4:0]/", nullptr, "http://[1:0:2:0:3:0:4:0]/"},
      {"http://[::ffff:192.168.0.1]/", nullptr, "http://[::ffff:c0a8:1]/"},
      {"http://[::1", nullptr, nullptr},
      {"http://[::1]x/", nullptr, nullptr},
      {"http://[1::2::3]/", nullptr, nullptr},
      {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, nullptr},
      {"http://[::1.2.3]/", nullptr, nullptr},
      {"http://[::01.2.3.4]/", nullptr, nullptr},
      {"http://[12345::]/", nullptr, nullptr},
      {"http://[1:2:3:4:5:6:7:00008]/", nullptr, nullptr},
      {"http://[A:B::C]/", nullptr, "http://[a:b::c]/"},
      {"sc://[::1]/", nullptr, "sc://[::1]/"},
  });
}

// Dot segments, %2e, and the path percent-encode set.
TEST(UrlCases, Paths) {
  runCases({
      {"http://h/a/./b/../c", nullptr, "http://h/a/c"},
      {"http://h/a/%2e/b/%2E%2e/c", nullptr, "http://h/a/c"},
      {"http://h/a/..", nullptr, "http://h/"},
      {"http://h/..", nullptr, "http://h/"},
      {"http://h/a b", nullptr, "http://h/a%20b"},
      {"http://h/a\"b<c>d`e{f}g", nullptr, "http://h/a%22b%3Cc%3Ed%60e%7Bf%7Dg"},
      {"http://h/a^b|c[d]e", nullptr, "http://h/a%5Eb|c[d]e"},
      {"http://h/é", nullptr, "http://h/%C3%A9"},
      {"http://h/%zz%", nullptr, "http://h/%zz%"},
      {"http://h/a#b#c", nullptr, "http://h/a#b#c"},
      {"../../../x", "http://h/a/b/c", "http://h/x"},
      {"./", "http://h/a/b", "http://h/a/"},
      {".", "http://h/a/b", "http://h/a/"},
      {"//o/p", "https://h/", "https://o/p"},
      {"\\\\o\\p", "https://h/", "https://o/p"},
      {"/\\o\\p", "https://h/", "https://o/p"},
      {"sc:/..//p", nullptr, "sc:/.//p"},
      {"web+x:/.//p", nullptr, "web+x:/.//p"},
      // The standard: after a ".." that empties the path, an empty segment, so the URL
      // ends in "/". Node 20 drops the path of a URL that is not special here ("sc:",
      // "sc://host"); the standard holds.
      {"sc:/..", nullptr, "sc:/"},
      {"../..", "sc://host/dir/f", "sc://host/"},
      {"/%2E%2e", "sc://host/dir/f", "sc://host/"},
  });
}

// The query sets (a quote only in special schemes) and the fragment set.
TEST(UrlCases, QueryAndFragment) {
  runCases({
      {"http://h/?a b\"c#d", nullptr, "http://h/?a%20b%22c#d"},
      {"http://h/?'", nullptr, "http://h/?%27"},
      {"sc://h/?'", nullptr, "sc://h/?'"},
      {"http://h/#a b\"c<d>e`f", nullptr, "http://h/#a%20b%22c%3Cd%3Ee%60f"},
      {"?q", "http://h/p?x#y", "http://h/p?q"},
      {"", "http://h/p?x#y", "http://h/p?x"},
      {"http://h/?é#é", nullptr, "http://h/?%C3%A9#%C3%A9"},
      {"#f", "http://h/p?x#y", "http://h/p?x#f"},
  });
}

// A scheme not followed by a slash keeps its path as it is, C0 controls encoded, and a
// space just before the query or fragment written %20.
TEST(UrlCases, OpaquePaths) {
  runCases({
      {"mailto:Me@Example.com", nullptr, "mailto:Me@Example.com"},
      {"javascript:alert(1)", nullptr, "javascript:alert(1)"},
      {"data:text/html,<p>hi</p>", nullptr, "data:text/html,<p>hi</p>"},
      {"sc:a b", nullptr, "sc:a b"},
      {"sc:a ?q", nullptr, "sc:a%20?q"},
      {"sc:a #f", nullptr, "sc:a%20#f"},
      {"sc:a  ?q #f", nullptr, "sc:a %20?q%20#f"},
      {"sc:a b ", nullptr, "sc:a b"},
      {"sc:é", nullptr, "sc:%C3%A9"},
      {"x", "mailto:a", nullptr},
      {"#x", "mailto:a", "mailto:a#x"},
  });
}

// Drive letters, localhost and the file scheme's own states.
TEST(UrlCases, FileUrls) {
  runCases({
      {"file:///C:/x", nullptr, "file:///C:/x"},
      {"file:c:\\x", nullptr, "file:///c:/x"},
      {"file://localhost/x", nullptr, "file:///x"},
      {"file://LOCALHOST/x", nullptr, "file:///x"},
      {"file://h/x", nullptr, "file://h/x"},
      {"file:///C|/x", nullptr, "file:///C:/x"},
      {"/x", "file:///C:/a", "file:///C:/x"},
      {"..", "file:///C:/", "file:///C:/"},
      {"x", "file:///a/b", "file:///a/x"},
      {"file:..", nullptr, "file:///"},
      {"//h", "file:///x", "file://h/"},
      {"C|", "file:///a/b", "file:///C:"},
  });
}
