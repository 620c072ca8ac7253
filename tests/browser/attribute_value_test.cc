// Attribute values as the tokenizer's attribute value states leave them: a table of each
// rule of the character reference states, and the html5lib tokenizer tests' values.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "links/browser_text/attribute_value.h"
#include "tests/support/run_program.h"

namespace {

// Decodes an exact-size heap copy, so that a read past the end is a sanitizer report, into
// a buffer of exactly the bound.
std::string decoded(const std::string& raw) {
  std::unique_ptr<char[]> copy(new char[raw.size() + 1]);
  raw.copy(copy.get(), raw.size());
  std::unique_ptr<char[]> out(new char[attributeValueBound(raw.size()) + 1]);
  size_t n = decodeAttributeValue(copy.get(), copy.get() + raw.size(), out.get());
  // EXPECT and not ASSERT, because gtest's fatal checks return without a value and this helper
  // returns a string.
  EXPECT_LE(n, attributeValueBound(raw.size())) << raw;
  return std::string(out.get(), n);
}

// raw and value are std::string because some cases contain NUL bytes, where a plain C string would
// end early. rule serves only as the message of a failed check.
struct ValueCase {
  const char* rule;
  std::string raw;
  std::string value;
};

// Built on the first call and shared by both tests that walk the table. Cases with a NUL pass an
// explicit length, as in std::string("a\0b", 3). One expected value is split into two literals
// because the letter b is a hex digit and would otherwise be read as part of the escape before it.
const std::vector<ValueCase>& valueCases() {
  // A numeric case traced: "&#x41g" collects the hex digits 41, stops at g, and 0x41 is the letter
  // A, so the value is "Ag". "&#57343;" is 0xDFFF, the last surrogate, and becomes U+FFFD, whose
  // UTF-8 bytes are EF BF BD. "&#128;" maps to the euro sign, U+20AC, while 0x81 has no such
  // replacement and stays U+0081, written C2 81.
  static const std::vector<ValueCase> cases = {
      {"plain text is copied", "x.html?a=1", "x.html?a=1"},
      {"empty value", "", ""},
      {"named with ;", "a&amp;b", "a&b"},
      {"named without ; at the end", "a&amp", "a&"},
      {"named without ; before a space", "&lt x", "< x"},
      {"named without ; before '=' stays", "?x=1&copy=2", "?x=1&copy=2"},
      {"named without ; before a letter stays", "&copyright", "&copyright"},
      {"named without ; before a digit stays", "&amp1", "&amp1"},
      {"named with ; before '=' is decoded", "&amp;=", "&="},
      {"&amp; as a query's separators, one after another and at the end", "?a=1&amp;b=2&amp;&amp;",
       "?a=1&b=2&&"},
      {"&amp; in capitals is a name of its own", "&AMP;x&Amp;", "&x&Amp;"},
      {"&amp;; keeps its second ;", "&amp;;", "&;"},
      {"&am; names nothing", "&am;x", "&am;x"},
      {"longest match with ;", "&notin;", "\xe2\x88\x89"},
      {"longest match is a prefix without ; and a letter follows", "&notit;", "&notit;"},
      {"longest match without ; before a punctuation mark", "&not.", "\xc2\xac."},
      {"two code points", "&NotEqualTilde;", "\xe2\x89\x82\xcc\xb8"},
      {"unknown name stays", "&bogus;", "&bogus;"},
      {"name needing ; without it stays", "&zwnj", "&zwnj"},
      {"lone ampersand", "&", "&"},
      {"ampersand before a space", "& b", "& b"},
      {"ampersand before a non-ASCII letter", "&\xc3\xa9", "&\xc3\xa9"},
      {"double ampersand", "&&amp;", "&&"},
      {"decimal", "caf&#233;.html", "caf\xc3\xa9.html"},
      {"decimal without ;", "&#65x", "Ax"},
      {"hex lower", "&#x3f;", "?"},
      {"hex upper X", "&#X3F;", "?"},
      {"hex without ; at the end", "&#x41", "A"},
      {"hex stops at a non-hex letter", "&#x41g", "Ag"},
      {"leading zeros", "&#0000065;", "A"},
      {"&# without digits stays", "&#;", "&#;"},
      {"&#x without digits stays", "&#xg;", "&#xg;"},
      {"&#x at the end stays", "&#x", "&#x"},
      {"zero is U+FFFD", "&#0;", "\xef\xbf\xbd"},
      {"surrogate is U+FFFD", "&#xD800;", "\xef\xbf\xbd"},
      {"last surrogate is U+FFFD", "&#57343;", "\xef\xbf\xbd"},
      {"past U+10FFFF is U+FFFD", "&#x110000;", "\xef\xbf\xbd"},
      {"far past U+10FFFF does not wrap", "&#x100000000000041;", "\xef\xbf\xbd"},
      {"many decimal digits do not wrap", "&#99999999999999999999999999965;", "\xef\xbf\xbd"},
      {"U+10FFFF stays", "&#x10FFFF;", "\xf4\x8f\xbf\xbf"},
      {"noncharacter stays", "&#xFFFE;", "\xef\xbf\xbe"},
      {"0x80 is the euro sign", "&#128;", "\xe2\x82\xac"},
      {"0x9F is Y diaeresis", "&#x9f;", "\xc5\xb8"},
      {"0x81 stays a control", "&#x81;", "\xc2\x81"},
      {"0x8D stays a control", "&#141;", "\xc2\x8d"},
      {"0x9D stays a control", "&#x9D;", "\xc2\x9d"},
      {"0xA0 is no-break space", "&#xA0;", "\xc2\xa0"},
      {"C0 control stays", "&#1;", "\x01"},
      {"CR reference stays CR", "&#13;", "\r"},
      {"NUL byte is U+FFFD", std::string("a\0b", 3),
       "a\xef\xbf\xbd"
       "b"},
      {"NUL after an ampersand", std::string("&\0", 2), "&\xef\xbf\xbd"},
      {"CR LF is LF", "a\r\nb", "a\nb"},
      {"lone CR is LF", "a\rb\r", "a\nb\n"},
      {"CR CR LF is two LF", "\r\r\n", "\n\n"},
      {"reference before CR", "&amp\r\n", "&\n"},
      {"non-ASCII is copied", "\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},
  };
  return cases;
}

TEST(AttributeValues, EachRule) {
  for (const ValueCase& c : valueCases()) {
    EXPECT_EQ(decoded(c.raw), c.value) << c.rule;
    // The quick test is expected to say yes for any '&', CR or NUL, even where decoding changes
    // nothing, as in "& b". The length 3 keeps the NUL in the searched set.
    bool changes = c.raw.find_first_of(std::string("&\r\0", 3)) != std::string::npos;
    EXPECT_EQ(attributeValueNeedsDecoding(c.raw.data(), c.raw.data() + c.raw.size()), changes) << c.rule;
  }
}

// The decoded strings are thrown away, since the bound is checked inside decoded. The cuts also
// fall inside references, between CR and LF and within multi-byte characters: "&amp;" is tried as
// "&", "&a", "&am" and "&amp" too.
TEST(AttributeValues, EveryPrefixDecodesWithinItsBound) {
  // A value cut anywhere, as an unquoted value ends at any byte, is decoded without a read
  // past its end (the heap copy is exact) and within attributeValueBound.
  for (const ValueCase& c : valueCases())
    for (size_t cut = 0; cut <= c.raw.size(); ++cut) decoded(c.raw.substr(0, cut));
  // Each NUL grows from one byte to the three of U+FFFD, so 64 bytes become 192 and the bound has
  // to allow for that growth.
  decoded(std::string(64, '\0'));
  // An empty range made of null pointers has to give length 0 without touching the output.
  EXPECT_EQ(decodeAttributeValue(nullptr, nullptr, nullptr), 0u);
}

// Turns a printed list of numbers back into bytes: "[38, 97]" gives "&a". For "[]" the first
// number fails to parse at the bracket, the loop does not run, and the result is empty.
std::string bytesFromList(const std::string& line) {
  std::string bytes;
  std::istringstream in(line);
  char c;
  int value;
  in >> c;  // '['
  while (in >> value) {
    // Numbers from 128 to 255 keep their bit pattern in the cast, so 195 becomes the byte C3.
    bytes.push_back(static_cast<char>(value));
    in >> c;  // ',' or ']'
  }
  return bytes;
}

// The Python script prints three lines for each case: description, raw value and expected value.
// As the values are lists of numbers, a line feed inside one arrives as 10 and cannot upset the
// line-by-line reading.
TEST(AttributeValues, Html5libTokenizerTests) {
  std::string dir = std::string(QV_HTML5LIB_DIR) + "/tokenizer";
  // Checked before the script runs, so that a missing test directory is named plainly in the
  // failure.
  ASSERT_FALSE(readFile(dir + "/test1.test").empty()) << "no html5lib tests at " << dir;
  ProgramRun run =
      runProgram({QV_PYTHON3_PATH, std::string(QV_SOURCE_DIR) + "/tests/browser/html5lib_attribute_values.py", dir});
  // The script's standard error goes into the message, and the test stops here because its output
  // could be partial.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::istringstream lines(run.out);
  std::string description, raw, expected;
  size_t cases = 0;
  // A case counts only when all three lines are there; an incomplete group at the end stops the
  // loop.
  while (std::getline(lines, description) && std::getline(lines, raw) && std::getline(lines, expected)) {
    EXPECT_EQ(decoded(bytesFromList(raw)), bytesFromList(expected)) << description;
    ++cases;
  }
  // Without this check, a script that printed nothing would let the test pass with no value
  // compared.
  EXPECT_GT(cases, 0u) << "no attribute values found in " << dir;
}

}  // namespace
