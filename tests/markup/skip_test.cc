#include <string>

#include <gtest/gtest.h>

#include "links/markup/markup.h"
#include "tests/support/escape_bytes.h"
#include "tests/support/every_string.h"
#include "tests/support/reference_markup.h"

namespace {

constexpr long kNone = -1;

long offsetOf(const char* result, const char* base) { return result ? static_cast<long>(result - base) : kNone; }

struct SkipCase {
  std::string input;
  long expected;  // offset of the result from the input's first byte, or kNone
};

// Input: the text after "<!--"; result: right after the first "-->" that begins in it.
TEST(SkipComment, TextToEnd) {
  const SkipCase cases[] = {
      {"", kNone},          {"-", kNone},        {"--", kNone},        {">", kNone},
      {"->", kNone},        {"-->", 3},          {"--->", 4},          {"---->", 5},
      {"-->-->", 3},        {"x-->", 4},         {"xx-->", 5},         {"xxx-->", 6},
      {"xxxx-->", 7},       {"-- -->", 6},       {"-x->", kNone},      {"- ->-->", 7},
      {"a-b-c-->", 8},      {"abc", kNone},      {"--x", kNone},       {"a--", kNone},
      {"a->", kNone},       {"-- >", kNone},     {"x-x-->", 6},        {"-a-->", 5},
      {"-a--->", 6},        {"->-->", 5},        {"-->x", 3},          {"x->-->", 6},
      {"--x-->", 6},        {"-x-x-x-->", 9},    {"- - - -->", 9},     {"-->>", 3},
      {">-->", 4},          {">>-->", 5},        {"-- --", kNone},     {"---", kNone},
      {"--- >", kNone},     {"x- -->", 6},       {"x-- -->", 7},       {"xx--->", 6},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE("text \"" + escapeBytes(c.input) + "\"");
    EXPECT_EQ(offsetOf(skipComment(c.input.data(), c.input.data() + c.input.size()), c.input.data()), c.expected);
  }
}

// The skip search against a plain one, on every text of up to eleven bytes made of the
// bytes it treats apart, and on "-->" at every alignment behind runs of each.
TEST(SkipComment, AgreesWithAPlainSearch) {
  forEveryString("->x", 11, [](const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const long production = offsetOf(skipComment(begin, end), begin);
    const long reference = offsetOf(referenceSkipComment(begin, end), begin);
    if (production != reference)
      ADD_FAILURE() << "text \"" << text << "\": " << production << " instead of " << reference;
    return production == reference;
  });
  for (const std::string filler : {"x", "-", "-x", "x-", "->", "--x", "- "}) {
    for (size_t k = 0; k < 20; ++k) {
      std::string t;
      for (size_t i = 0; i < k; ++i) t += filler;
      t += "-->";
      SCOPED_TRACE("text \"" + t + "\"");
      EXPECT_EQ(offsetOf(skipComment(t.data(), t.data() + t.size()), t.data()),
                offsetOf(referenceSkipComment(t.data(), t.data() + t.size()), t.data()));
    }
  }
}

// Input starts with the "!"; the result is where the search goes on, 1 meaning the declaration failed.
TEST(SkipDeclaration, BangToSearchPosition) {
  const SkipCase cases[] = {
      {"!", 1},
      {"!>", 1},  // its ">" is the last byte
      {"!>x", 2},
      {"!a>", 1},
      {"!a>x", 3},
      {"!a b>x", 5},
      {"!DOCTYPE html>\n", 14},
      {"!DOCTYPE html PUBLIC \"-//W3C//DTD\" 'x.dtd'>\n", 43},
      {"!\t\n\r >x", 6},
      {"!\v>x", 1},
      {"!\f>x", 1},
      {"!x\v>x", 1},
      {"!x =>x", 1},
      {"!x />x", 1},
      {"!x/>x", 1},
      {"!x \x80>x", 1},
      {"!x\x80>x", 1},
      {"!x\x7f>x", 1},
      {"!x\x01>x", 1},
      {"!\0>x", 1},
      {"!x 'a>b'>x", 9},
      {"!x \"a'b\">x", 9},
      {"!x 'a\"b'>x", 9},
      {"!x 'a'b>x", 8},
      {"!x 'a''b'>x", 10},
      {"!x '\v\x80/='>x", 10},
      {"!x 'abc", 1},
      {"!x 'a'>", 1},
      {"!x 'a'>\n", 7},
      {"!'a'>x", 5},
      {"!x'a>x", 5},  // a quote inside a word is part of it
      {"!x\"y>x", 5},
      {"!x-y>x", 1},
      {"!x->x", 1},
      {"!x--y-->x", 8},
      {"!x -- y -- >x", 12},
      {"!x -- y - z -- >x", 16},
      {"!x -- '>' -- >x", 14},
      {"!---->x", 6},
      {"!-->x", 1},
      {"!--->x", 1},
      {"!----->x", 1},
      {"!------>x", 1},
      {"!-x>x", 1},
      {"!- ->x", 1},
      {"!-- -- >x", 8},
      {"!--\v\x80= /-->x", 11},
      {"!-- unterminated", 1},
      {"!x --", 1},
      {"!x --y--", 1},
      {"!x --y-->", 1},
      {"!<b>x", 4},
      {"!a<!b>x", 6},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE("declaration \"" + escapeBytes(c.input) + "\"");
    const char* bang = c.input.data();
    EXPECT_EQ(offsetOf(skipDeclaration(bang, bang + c.input.size()), bang), c.expected);
  }
}

// Every declaration of up to eight bytes after the "!" over bytes of every class it tells apart.
TEST(SkipDeclaration, AgreesWithTheLiteralStateMachine) {
  std::string text;
  forEveryString(" -'\">a\v=", 8, [&text](const std::string& afterBang) {
    text = "!" + afterBang;
    const char* bang = text.data();
    const char* end = bang + text.size();
    const long production = offsetOf(skipDeclaration(bang, end), bang);
    const long reference = offsetOf(referenceSkipDeclaration(bang, end), bang);
    if (production != reference)
      ADD_FAILURE() << "declaration \"" << escapeBytes(text) << "\": " << production << " instead of " << reference;
    return production == reference;
  });
}

}  // namespace
