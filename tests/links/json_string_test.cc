// The JSON Lines writer's strings, in process: what each byte of a value becomes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "links/browser_text/utf8_runs.h"
#include "links/output/json_string.h"
#include "links/output/link_output.h"
#include "tests/support/escape_bytes.h"
#include "tests/support/every_string.h"

namespace {

// The bytes putJsonString writes for text, through the link output into a file.
std::string jsonOf(const std::string& text) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  startLinkOutput(fileno(file));
  putJsonString(text.data(), text.size());
  EXPECT_EQ(finishLinkOutput(), 0);
  std::rewind(file);
  std::string out;
  for (int c; (c = std::fgetc(file)) != EOF;) out += static_cast<char>(c);
  std::fclose(file);
  return out;
}

const std::string kFffd = "\xEF\xBF\xBD";

TEST(JsonString, EscapesAndReplacements) {
  struct Case {
    const char* what;
    std::string text;
    std::string json;  // between the quotes
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"plain ASCII", "http://a.example/p?q=1#f", "http://a.example/p?q=1#f"},
      {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
      {"the short escapes", "\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {"other controls, NUL and DEL", std::string("\x00\x01\x1f\x7f", 4), "\\u0000\\u0001\\u001f\\u007f"},
      {"a slash stays", "a/b", "a/b"},
      {"valid UTF-8 of each length passes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
      {"a lone continuation byte", "a\x80z", "a" + kFffd + "z"},
      {"bytes that begin nothing", "\xC0\xC1\xF5\xFF", kFffd + kFffd + kFffd + kFffd},
      {"overlong forms: each byte", "\xC0\xAF\xE0\x80\xAF", kFffd + kFffd + kFffd + kFffd + kFffd},
      {"a surrogate: each byte", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"past U+10FFFF: each byte", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"a cut sequence is one", "\xE2\x82z", kFffd + "z"},
      {"a cut four-byte sequence is one", "\xF0\x9F\x98", kFffd},
      {"a cut sequence before a lead byte", "\xE2\x82\xC3\xA9", kFffd + "\xC3\xA9"},
      // The example of maximal subparts in the Unicode Standard's chapter 3.
      {"the standard's example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d"},
      {"a bad byte next to an escape", "\xFF\"", kFffd + "\\\""},
      {"a long plain run, then each kind of byte",
       "http://example.org/some/long/path?" + std::string("\x01\"\\\x7f\xc3\xa9\xff", 7) + "tail-of-eight-bytes",
       "http://example.org/some/long/path?\\u0001\\\"\\\\\\u007f\xc3\xa9" + kFffd + "tail-of-eight-bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(escapeBytes(jsonOf(c.text)), escapeBytes("\"" + c.json + "\""));
  }
}

// The JSON strings of many texts, one a line, through the link output into a file.
std::vector<std::string> jsonLinesOf(const std::vector<std::string>& texts) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  startLinkOutput(fileno(file));
  for (const std::string& text : texts) {
    putJsonString(text.data(), text.size());
    endRecord('\n');
  }
  EXPECT_EQ(finishLinkOutput(), 0);
  std::rewind(file);
  std::vector<std::string> lines(1);
  for (int c; (c = std::fgetc(file)) != EOF;) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(c);
    }
  }
  std::fclose(file);
  lines.pop_back();
  return lines;
}

// What the browser reading's UTF-8 checks (the Encoding Standard's decoder) make of text:
// valid UTF-8 as it is, and one U+FFFD for each maximal subpart of an ill-formed sequence.
std::string expectedJson(const std::string& text) {
  std::string expected = "\"";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t left = text.size();
  while (left > 0) {
    const size_t valid = validUtf8Length(p, left);
    for (size_t i = 0; i < valid; ++i) {
      const char c = static_cast<char>(p[i]);
      expected += c == '"' ? std::string("\\\"") : c == '\x01' ? std::string("\\u0001") : std::string(1, c);
    }
    p += valid;
    left -= valid;
    if (left == 0) break;
    const size_t error = utf8ErrorLength(p, left);
    expected += kFffd;
    // 0: a valid start that the end of the string cuts short, one U+FFFD for all of it.
    const size_t skip = error ? error : left;
    p += skip;
    left -= skip;
  }
  return expected + "\"";
}

// Every short string of the bytes that matter.
TEST(JsonString, ReplacementsAsTheUtf8DecoderCountsThem) {
  const std::string alphabet = "a\"\x01\x80\x8F\x90\x9F\xA0\xBF\xC0\xC2\xDF\xE0\xE1\xED\xEF\xF0\xF1\xF4\xF5\xFF";
  std::vector<std::string> texts;
  // Each alone, and inside plain text at every place in an eight-byte word, where the writer
  // takes words at a time.
  forEveryString(alphabet, 4, [&](const std::string& text) {
    texts.push_back(text);
    texts.push_back(std::string("abcdefg").substr(texts.size() % 8) + text + "hijklmnopq");
    return true;
  });
  const std::vector<std::string> got = jsonLinesOf(texts);
  ASSERT_EQ(got.size(), texts.size());
  size_t wrong = 0;
  for (size_t i = 0; i < texts.size() && wrong < 10; ++i) {
    const std::string expected = expectedJson(texts[i]);
    if (got[i] == expected) continue;
    ++wrong;
    ADD_FAILURE() << "for " << escapeBytes(texts[i]) << ": " << escapeBytes(got[i]) << ", want "
                  << escapeBytes(expected);
  }
  EXPECT_GT(texts.size(), 100000u);
}

}  // namespace
