// -R against Node's URL, which follows the same standard as browsers: every link of the
// documentation corpus and of generated values, as qvlinks prints it under -R and as
// new URL(value, base).href gives it (the value as qvlinks prints it where Node throws).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/same_bytes.h"

namespace {

const std::string kQvlinks = QV_QVLINKS_PATH;

std::vector<std::string> splitNul(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t nul = s.find('\0'); nul != std::string::npos; nul = s.find('\0', start)) {
    parts.push_back(s.substr(start, nul - start));
    start = nul + 1;
  }
  return parts;
}

// Values where Node 20 and the standard part: the standard holds, and -R prints what it
// gives. Node drops the path of a URL that is not special when a ".." empties it; the
// standard's path state appends an empty segment after the last "..", so the URL ends in /.
struct StandardOverNode {
  const char* value;
  const char* base;
  const char* standard;
};
const std::vector<StandardOverNode> kStandardOverNode = {
    {"../..", "sc://host/dir/f", "sc://host/"},
    {"/%2E%2e \n", "sc://host/dir/f", "sc://host/"},
};

struct Comparison {
  size_t values = 0;
  size_t idnaHosts = 0;     // Node gave a host with an xn-- label, and -R the same
  size_t asciiXnHosts = 0;  // Node refused an ASCII host with a label "xn--" that -R keeps
  std::vector<std::string> differences;
};

// A value as qvlinks prints one that is no URL: leading and trailing ASCII whitespace
// dropped, tab, line feed and carriage return dropped inside.
std::string writtenForm(const std::string& value) {
  const auto space = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
  size_t from = 0;
  size_t to = value.size();
  while (from < to && space(value[from])) ++from;
  while (to > from && space(value[to - 1])) --to;
  std::string out;
  for (size_t i = from; i < to; ++i) {
    if (value[i] != '\t' && value[i] != '\n' && value[i] != '\r') out.push_back(value[i]);
  }
  return out;
}

// A special URL whose host is ASCII with a label that starts with "xn--".
bool asciiXnHost(const std::string& url) {
  const size_t from = url.find("://");
  if (from == std::string::npos) return false;
  size_t to = url.find_first_of("/?#", from + 3);
  if (to == std::string::npos) to = url.size();
  const std::string authority = url.substr(from + 3, to - from - 3);
  const std::string host = authority.substr(authority.find('@') == std::string::npos ? 0 : authority.rfind('@') + 1);
  for (unsigned char c : host) {
    if (c >= 0x80) return false;
  }
  return host.rfind("xn--", 0) == 0 || host.find(".xn--") != std::string::npos;
}

// The values of the page as written, through qvlinks without -R (raw, NUL-ended), then
// both resolutions of them.
Comparison compare(const std::string& pagePath, const std::string& base) {
  Comparison result;
  const ProgramRun raw = runProgram({kQvlinks, "-0", pagePath});
  const ProgramRun resolved = runProgram({kQvlinks, "-R", "-0", "-G", base, pagePath});
  EXPECT_EQ(raw.exitCode, 0);
  EXPECT_EQ(resolved.exitCode, 0);
  const std::string valuesPath = writeScratchFile("values.bin", raw.out);
  const std::string nodeOut = scratchDir() + "/node.bin";
  const ProgramRun node = runProgram({QV_NODE_PATH, QV_NODE_SCRIPT, base, valuesPath, nodeOut});
  EXPECT_EQ(node.exitCode, 0) << node.err;
  const std::vector<std::string> values = splitNul(raw.out);
  const std::vector<std::string> ours = splitNul(resolved.out);
  const std::vector<std::string> theirs = splitNul(readFile(nodeOut));
  EXPECT_EQ(ours.size(), values.size());
  EXPECT_EQ(theirs.size(), values.size());
  result.values = values.size();
  for (size_t i = 0; i < values.size() && i < ours.size() && i < theirs.size(); ++i) {
    std::string want = theirs[i];
    const std::string written = writtenForm(values[i]);
    for (const StandardOverNode& row : kStandardOverNode) {
      if (values[i] == row.value && base == row.base) want = row.standard;
    }
    if (ours[i] == want) {
      if (want.find("xn--") != std::string::npos) ++result.idnaHosts;
      continue;
    }
    // Node 20 predates the URL Standard keeping an ASCII domain as it is whatever ToASCII
    // says: it refuses a label "xn--" that is no Punycode, where -R gives the URL.
    if (want == written && ours[i] != written && asciiXnHost(ours[i])) {
      ++result.asciiXnHosts;
      continue;
    }
    result.differences.push_back("value <" + escapeBytes(values[i]) + ">: -R <" + escapeBytes(ours[i]) + ">, Node <" +
                                 escapeBytes(want) + ">");
  }
  return result;
}

void expectNoDifferences(const Comparison& c) {
  for (size_t i = 0; i < c.differences.size() && i < 40; ++i) ADD_FAILURE() << c.differences[i];
  EXPECT_EQ(c.differences.size(), 0u);
}

TEST(ResolvedLikeNode, EveryLinkOfTheDocumentationCorpus) {
  const std::string corpus = scratchDir() + "/docs.html";
  const ProgramRun made = runProgram({QV_GEN_PATH, "docs", corpus, "3000000"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  for (const char* base : {"https://docs.example/api/v2/page.html?x=1#top", "file:///srv/docs/index.html"}) {
    SCOPED_TRACE(base);
    const Comparison c = compare(corpus, base);
    expectNoDifferences(c);
    EXPECT_GT(c.values, 10000u);
  }
}

// Values made of the pieces URLs go wrong on: slashes of both kinds, dots and %2e, every
// percent-encode set's bytes, non-ASCII letters, spaces, IPv4 in its number forms, IPv6,
// ports, userinfo, schemes special or not.
std::string generatedPage(size_t count) {
  static const char* const kPieces[] = {"http://",
                                        "https://",
                                        "HTTP://",
                                        "ftp:",
                                        "file:",
                                        "ws:",
                                        "sc:",
                                        "mailto:",
                                        "javascript:",
                                        "data:,",
                                        "//",
                                        "/",
                                        "\\",
                                        "\\\\",
                                        ".",
                                        "..",
                                        "./",
                                        "../",
                                        "%2e",
                                        "%2E%2e",
                                        "%",
                                        "%41",
                                        "%zz",
                                        "%c3%a9",
                                        "?",
                                        "#",
                                        "&",
                                        "=",
                                        ";",
                                        ":",
                                        "@",
                                        "u:p@",
                                        "[",
                                        "]",
                                        "[::1]",
                                        "[1:0:0:2::3]",
                                        "[::ffff:1.2.3.4]",
                                        "[::1",
                                        "0x7f.1",
                                        "127.0.0.1",
                                        "0300.0250.1",
                                        "4294967295",
                                        "1.2.3.4.5",
                                        ":8080",
                                        ":80",
                                        ":0443",
                                        ":x",
                                        " ",
                                        "  ",
                                        "\t",
                                        "\n",
                                        "\xC3\xA9",
                                        "\xC3\xBC",
                                        "\xE2\x82\xAC",
                                        "\xF0\x9F\x98\x80",
                                        "xn--",
                                        "B\303\274cher",
                                        "Example.COM",
                                        "a",
                                        "b.html",
                                        "x",
                                        "-",
                                        "_",
                                        "~",
                                        "!",
                                        "$",
                                        "'",
                                        "(",
                                        ")",
                                        "*",
                                        "+",
                                        ",",
                                        "\"",
                                        "<",
                                        ">",
                                        "`",
                                        "{",
                                        "}",
                                        "|",
                                        "^",
                                        "&amp;",
                                        "&lt;",
                                        "&#x20;",
                                        "\x01",
                                        "\x7f"};
  const size_t pieceCount = sizeof kPieces / sizeof kPieces[0];
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::string page;
  for (size_t i = 0; i < count; ++i) {
    std::string value;
    const size_t n = 1 + next() % 7;
    for (size_t k = 0; k < n; ++k) value += kPieces[next() % pieceCount];
    page += "<a href=\"";
    // Quotes end the attribute: written as a reference, so that the value holds them.
    for (char c : value) page += c == '"' ? std::string("&quot;") : std::string(1, c);
    page += "\">\n";
  }
  return page;
}

TEST(ResolvedLikeNode, GeneratedValues) {
  const std::string page = writeScratchFile("generated.html", generatedPage(30000));
  for (const char* base :
       {"http://h/d/p.html?q#f", "https://u:p@[::1]:8443/a/b/", "file:///C:/dir/x.html", "sc://host/dir/f"}) {
    SCOPED_TRACE(base);
    const Comparison c = compare(page, base);
    expectNoDifferences(c);
    // Every value the scan finds: a few of the generated ones are no attribute to it.
    EXPECT_GT(c.values, 29000u);
    // Non-ASCII hosts are resolved, those with symbols, punctuation and hyphens included.
    EXPECT_GT(c.idnaHosts, 500u);
  }
}

}  // namespace
