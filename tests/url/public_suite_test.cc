// The public URL parsing suite, every row through the parser in process.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "links/url/url_parser.h"
#include "tests/support/href_string.h"
#include "tests/url/json_rows.h"

namespace {

// The caller's part of the parsing: tab, line feed and carriage return dropped.
std::string withoutNewlines(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

// Rows this parser does not follow, and why. Each input named here is checked to be in
// the suite, so that the list cannot outlive its rows.
struct Skip {
  const char* input;
  const char* reason;
};

const std::vector<Skip> kSkips = {
    // libidn2 checks labels by IDNA2008, which disallows symbols that UTS #46 maps and keeps.
    {"ftp://%e2%98%83", "libidn2 refuses U+2603 (a symbol IDNA2008 disallows); browsers give xn--n3h"},
    {"https://%e2%98%83", "libidn2 refuses U+2603 (a symbol IDNA2008 disallows); browsers give xn--n3h"},
};

std::string parsed(const std::string& rawInput, const std::string* rawBase, bool* ok) {
  UrlScratch scratch;
  UrlRecord baseRecord;
  const std::string base = rawBase ? withoutNewlines(*rawBase) : "";
  if (rawBase && !parseUrl(base.data(), base.size(), nullptr, &baseRecord, &scratch)) {
    *ok = false;
    return "";
  }
  const std::string input = withoutNewlines(rawInput);
  UrlRecord url;
  *ok = parseUrl(input.data(), input.size(), rawBase ? &baseRecord : nullptr, &url, &scratch);
  return *ok ? hrefString(url) : std::string();
}

TEST(PublicSuite, EveryRowButTheSkippedOnes) {
  const std::string dir = QV_URL_SUITE_DIR;
  if (dir.empty()) GTEST_SKIP() << "no public URL suite beside the tree";
  std::ifstream in(dir + "/urltestdata.json", std::ios::binary);
  ASSERT_TRUE(in) << dir;
  std::stringstream text;
  text << in.rdbuf();
  std::vector<JsonRow> rows;
  std::string error;
  ASSERT_TRUE(readJsonRows(text.str(), &rows, &error)) << error;
  size_t checked = 0;
  std::vector<bool> skipUsed(kSkips.size());
  for (const JsonRow& row : rows) {
    if (row.isComment) continue;
    const auto input = row.strings.find("input");
    ASSERT_NE(input, row.strings.end());
    bool skipped = false;
    for (size_t i = 0; i < kSkips.size(); ++i) {
      if (input->second == kSkips[i].input) skipped = skipUsed[i] = true;
    }
    // A string no UTF-8 can hold never comes out of a document's bytes.
    if (skipped || row.loneSurrogate) continue;
    const auto base = row.strings.find("base");
    const std::string* basePointer = base == row.strings.end() ? nullptr : &base->second;
    const auto failure = row.flags.find("failure");
    const bool mustFail = failure != row.flags.end() && failure->second;
    bool ok = false;
    const std::string href = parsed(input->second, basePointer, &ok);
    SCOPED_TRACE("input <" + input->second + "> base <" + (basePointer ? *basePointer : "null") + ">");
    if (mustFail) {
      EXPECT_FALSE(ok) << href;
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(href, row.strings.at("href"));
    }
    ++checked;
  }
  for (size_t i = 0; i < kSkips.size(); ++i) EXPECT_TRUE(skipUsed[i]) << kSkips[i].input;
  EXPECT_GT(checked, 500u);
}

}  // namespace
