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

const std::vector<Skip> kUrlSkips = {};

// toascii.json is older than the URL Standard's rule that keeps an ASCII domain as it is,
// lower-cased, whatever UTS #46 ToASCII says of it (urltestdata.json's xn--pokxncvks and
// xn-- rows follow that rule): its ASCII rows that expect failure are of the older rule.
constexpr const char* kAsciiKeptSince2026 =
    "an ASCII domain is kept lower-cased whatever ToASCII makes of it (URL Standard, domain parser; urltestdata.json)";
const std::vector<Skip> kToAsciiSkips = {
    {"xn--a", kAsciiKeptSince2026},
    {"xn--a.xn--zca", kAsciiKeptSince2026},
    {"xn--ls8h=", kAsciiKeptSince2026},
    {"xn--1ug.example", kAsciiKeptSince2026},
    {"xn--mhb.1", kAsciiKeptSince2026},
    {"xn--a-yoc", kAsciiKeptSince2026},
    {"xn--zn7c.com", kAsciiKeptSince2026},
    {"xn--", kAsciiKeptSince2026},
    // ICU 72 (Debian 12's) applies the Bidi Rule's first condition to the all-digit label
    // of a Bidi domain name; the suite follows the later UTS #46 that does not.
    {"1.\u064A", "ICU 72 refuses the digit label \"1\" before an Arabic label by the Bidi Rule"},
};

// IdnaTestV2.json is generated from a newer Unicode than the 15.0 that ICU 72's tables
// hold (host.cc carries the mapping changes of 15.1 for that ICU). Code points that 15.0
// leaves unassigned are refused by ICU 72 as disallowed; the file's table has them valid.
constexpr const char* kUnassignedIn15 =
    "ICU 72 (Unicode 15.0) refuses a code point unassigned there that the file's newer table has valid";
const std::vector<Skip> kIdnaSkips = {
    {"\u2D0D\U0003F8CD\uA868\u05AE.\u2D1E", kUnassignedIn15},  // U+3F8CD
    {"\u10AD\U0003F8CD\uA868\u05AE.\u10BE", kUnassignedIn15},
    {"\u10AD\U0003F8CD\uA868\u05AE.\u2D1E", kUnassignedIn15},
    {"\U00032931" "20.\u97F3.\uA8661.", kUnassignedIn15},  // U+32931
    {"\U00032B9A" "9\uA369\u17D3.ss", kUnassignedIn15},    // U+32B9A
    {"\U00032B9A" "9\uA369\u17D3.SS", kUnassignedIn15},
    {"\U0003E8AC\u3002\u0729\u3002\uCBD95", kUnassignedIn15},  // U+3E8AC
    {"\U0003E8AC\u3002\u0729\u3002\u110D\u1173\u11AC5", kUnassignedIn15},
    {"\U0003E8AC.\u0729.\uCBD95", kUnassignedIn15},
    {"\U0003E8AC.\u0729.\u110D\u1173\u11AC5", kUnassignedIn15},
};

std::string readSuite(const std::string& name) {
  std::ifstream in(std::string(QV_URL_SUITE_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool skippedRow(const std::string& input, const std::vector<Skip>& skips, std::vector<bool>* used) {
  bool skipped = false;
  for (size_t i = 0; i < skips.size(); ++i) {
    if (input == skips[i].input) skipped = (*used)[i] = true;
  }
  return skipped;
}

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
  const std::string text = readSuite("urltestdata.json");
  ASSERT_FALSE(text.empty());
  std::vector<JsonRow> rows;
  std::string error;
  ASSERT_TRUE(readJsonRows(text, &rows, &error)) << error;
  size_t checked = 0;
  std::vector<bool> skipUsed(kUrlSkips.size());
  for (const JsonRow& row : rows) {
    if (row.isComment) continue;
    const auto input = row.strings.find("input");
    ASSERT_NE(input, row.strings.end());
    // A string no UTF-8 can hold (a lone surrogate) never comes out of a document's bytes.
    if (skippedRow(input->second, kUrlSkips, &skipUsed) || row.loneSurrogate) continue;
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
  for (size_t i = 0; i < kUrlSkips.size(); ++i) EXPECT_TRUE(skipUsed[i]) << kUrlSkips[i].input;
  EXPECT_GT(checked, 850u);
}

// Each host as the suites run it, "https://" before it and "/x" after: the host the URL
// gets, or failure. An empty input is left out as the suites' own runner leaves it out:
// "https:///x" is a URL with the host "x", not the empty host.
void checkHostRows(const char* suite, const std::vector<Skip>& skips, size_t atLeast) {
  const std::string text = readSuite(suite);
  ASSERT_FALSE(text.empty());
  std::vector<JsonRow> rows;
  std::string error;
  ASSERT_TRUE(readJsonRows(text, &rows, &error)) << error;
  size_t checked = 0;
  std::vector<bool> skipUsed(skips.size());
  for (const JsonRow& row : rows) {
    if (row.isComment) continue;
    const std::string& input = row.strings.at("input");
    if (skippedRow(input, skips, &skipUsed) || row.loneSurrogate || input.empty()) continue;
    SCOPED_TRACE(std::string(suite) + " host <" + input + ">");
    const std::string url = "https://" + input + "/x";
    UrlScratch scratch;
    UrlRecord record;
    const bool ok = parseUrl(url.data(), url.size(), nullptr, &record, &scratch);
    const auto output = row.strings.find("output");
    if (output == row.strings.end()) {
      EXPECT_FALSE(ok) << std::string(record.host.data(), record.host.size());
    } else {
      EXPECT_TRUE(ok);
      if (ok) {
        EXPECT_EQ(std::string(record.host.data(), record.host.size()), output->second);
      }
    }
    ++checked;
  }
  for (size_t i = 0; i < skips.size(); ++i) EXPECT_TRUE(skipUsed[i]) << suite << ": " << skips[i].input;
  EXPECT_GT(checked, atLeast);
}

TEST(PublicSuite, ToAsciiHostsButTheSkippedOnes) { checkHostRows("toascii.json", kToAsciiSkips, 35u); }

TEST(PublicSuite, IdnaTestV2HostsButTheSkippedOnes) { checkHostRows("IdnaTestV2.json", kIdnaSkips, 1500u); }

}  // namespace
