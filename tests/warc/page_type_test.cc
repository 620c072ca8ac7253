// Which bodies are pages: the Content-Type's essence and charset, and, without a type, the
// first bytes as browsers sniff a resource of unknown type.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "links/warc/page_type.h"

namespace {

struct SniffCase {
  std::string bytes;
  bool html;
};

TEST(PageType, FirstBytesThatBeginAsHtml) {
  const std::vector<std::string> openings = {
      "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
      "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
  std::vector<SniffCase> cases;
  for (const std::string& o : openings) {
    std::string lower = o;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    cases.push_back({o + " ", true});
    cases.push_back({lower + ">", true});
    cases.push_back({" \t\r\n\f" + o + ">rest", true});
    // The byte after must end the tag's name.
    cases.push_back({o + "x", false});
    cases.push_back({o + "/", false});
    // At the very end there is no byte after.
    cases.push_back({o, false});
  }
  const std::vector<SniffCase> more = {
      {"<H1>", true},
      {"<h2>", false},  // only h1
      {"<!-- x -->", true},
      {"<!-->", true},
      {"<!DOCTYPE html>", true},
      {"<!DOCTYPE>", false},
      {"<?xml version=\"1.0\"?><html>", false},
      {"\xEF\xBB\xBF<html>", false},  // a byte order mark is no white space
      {"text <html>", false},
      {"", false},
      {"\v<html>", false},                         // vertical tab is no HTML white space
      {std::string(1445, ' ') + "<html>", false},  // past the bytes browsers look at
      {std::string(1439, ' ') + "<html>", true},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  for (const SniffCase& c : cases) {
    EXPECT_EQ(beginsAsHtml(c.bytes.data(), c.bytes.size()), c.html) << '"' << c.bytes.substr(0, 40) << '"';
    // Without a type, or one that says nothing, the same answer.
    EXPECT_EQ(isPage(nullptr, 0, c.bytes.data(), c.bytes.size()), c.html);
    EXPECT_EQ(isPage("unknown/unknown", 15, c.bytes.data(), c.bytes.size()), c.html);
    EXPECT_EQ(isPage("*/*", 3, c.bytes.data(), c.bytes.size()), c.html);
  }
}

struct TypeCase {
  std::string contentType;
  bool page;
  const char* charset;  // null: none
};

TEST(PageType, ContentTypesAndTheirCharset) {
  const std::string notHtml = "plain text";
  const std::vector<TypeCase> cases = {
      {"text/html", true, nullptr},
      {"TEXT/HTML; charset=UTF-8", true, "UTF-8"},
      {" text/html ;charset=\"iso-8859-1\"", true, "iso-8859-1"},
      {"text/html; q=1; Charset=windows-1252 ", true, "windows-1252"},
      {"text/html; charset = utf-8", true, nullptr},  // white space before "=": no parameter, as browsers read it
      {"text/html;charset=", true, nullptr},
      {"application/xhtml+xml", true, nullptr},
      {"text/plain; charset=utf-8", false, "utf-8"},
      {"text/htmlx", false, nullptr},
      {"image/png", false, nullptr},
      {"application/unknown", false, nullptr},  // sniffed, and these bytes are no HTML
      {"html", false, nullptr},                 // no type/subtype: sniffed too
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.contentType);
    EXPECT_EQ(isPage(c.contentType.data(), c.contentType.size(), notHtml.data(), notHtml.size()), c.page);
    const MediaType type = parseMediaType(c.contentType.data(), c.contentType.size());
    const char* value = nullptr;
    size_t n = 0;
    const bool found = mediaParameter(type, "charset", &value, &n) && n > 0;
    EXPECT_EQ(found, c.charset != nullptr);
    if (found && c.charset) {
      EXPECT_EQ(std::string(value, n), c.charset);
    }
  }
}

}  // namespace
