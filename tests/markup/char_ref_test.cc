/*
 * Checks how character references turn into bytes, at two levels. Two tables go through stored(),
 * which yields the whole string as kept, and a third calls decodeCharRef directly to see its
 * result and how far it moves the position. Together they fix the rule that a reference either
 * decodes as a whole or stays exactly as written, and that the slice's end, not a terminator,
 * bounds the reading.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "links/markup/markup.h"
#include "tests/markup/stored_text.h"
#include "tests/support/escape_bytes.h"

namespace {

using namespace std::string_literals;

struct DecodeCase {
  std::string slice;
  std::string expected;
};

TEST(DecodeReferences, SliceToStoredString) {
  // Numbers decode from 1 to 127 only, so &#0; and &#128; stay as text, while leading zeros do not
  // count against the length. The semicolon is optional, but a name without one must not run into
  // a letter or digit: &amp- decodes and &ampx does not. Decoding is a single pass, so &#38;amp;
  // ends as &amp; and not as a bare ampersand. The literal for &#6a is split because \x06a would
  // be read as one hex escape, and the s suffix keeps rows with a NUL whole.
  const DecodeCase cases[] = {
      {"&#65;", "A"},
      {"&#65", "A"},
      {"&#x41", "A"},
      {"&#x41;", "A"},
      {"&#x0041;", "A"},
      {"&#00065;", "A"},
      {"&#" + std::string(20, '0') + "65", "A"},
      {"&#x" + std::string(30, '0') + "41;", "A"},
      {"&#65x", "Ax"},
      {"&#65;;", "A;"},
      {"&#xa;", "\n"},
      {"&#xA;", "\n"},
      {"&#1;", "\x01"},
      {"&#127;", "\x7f"},
      {"&#x7f;", "\x7f"},
      {"&#x7F;", "\x7f"},
      {"&#0;", "&#0;"},
      {"&#x0;", "&#x0;"},
      {"&#000;", "&#000;"},
      {"&#128;", "&#128;"},
      {"&#255;", "&#255;"},
      {"&#256;", "&#256;"},
      {"&#999;", "&#999;"},
      {"&#" + std::string(20, '9') + ";", "&#" + std::string(20, '9') + ";"},
      {"&#x80;", "&#x80;"},
      {"&#x100;", "&#x100;"},
      {"&#xfff;", "&#xfff;"},
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&# 65;", "&# 65;"},
      {"&#+65;", "&#+65;"},
      {"&#-65;", "&#-65;"},
      {"&#X41;", "&#X41;"},
      {"&#x41g", "Ag"},
      {"&#6a", "\x06" "a"},
      {"&amp;", "&"},
      {"&amp", "&"},
      {"&amp x", "& x"},
      {"&amp-", "&-"},
      {"&amp\x80", "&\x80"},
      {"&ampx", "&ampx"},
      {"&amp1", "&amp1"},
      {"&ampos;", "&ampos;"},
      {"&AMP;", "&AMP;"},
      {"&Amp;", "&Amp;"},
      {"&amp;amp;", "&amp;"},
      {"&#38;amp;", "&amp;"},
      {"&#38;#65;", "&#65;"},
      {"&lt", "<"},
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&gt", ">"},
      {"&apos;", "'"},
      {"&apos", "'"},
      {"&quot;", "\""},
      {"&quot", "\""},
      {"&quot\x80", "\"\x80"},
      {"&quot\xff;", "\"\xff;"},
      {"&quot;;", "\";"},
      {"x&lt;y&gt;z", "x<y>z"},
      {"&lt;&gt;&amp;&apos;&quot;", "<>&'\""},
      {"&ap;", "&ap;"},
      {"&apo;", "&apo;"},
      {"&qout;", "&qout;"},
      {"&g;", "&g;"},
      {"&nbsp;", "&nbsp;"},
      {"&copy;", "&copy;"},
      {"&", "&"},
      {"abc&", "abc&"},
      {"& ", "& "},
      {"&#", "&#"},
      {"&#x", "&#x"},
      {"&l", "&l"},
      {"&&amp;", "&&"},
      {"&&&", "&&&"},
      {"&;", "&;"},
      {"", ""},
      {"plain", "plain"},
      {"a\rb\nc\0d"s, "a\rb\nc\0d"s},
      {"&#65;\0&amp;"s, "A\0&"s},
      {"\x80\xff\x01", "\x80\xff\x01"},
      {"&#x41;&#x42;&#67;", "ABC"},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE("slice \"" + escapeBytes(c.slice) + "\"");
    // Both sides are escaped, so a mismatch in control or high bytes can be read in the failure
    // message.
    EXPECT_EQ(escapeBytes(stored(c.slice, c.slice.size(), DecodeReferences)), escapeBytes(c.expected));
  }
}

struct CutCase {
  std::string buffer;  // the slice and what follows it
  size_t sliceLength;
  std::string expected;
};

// What lies past the slice would change every one of these if it were read.
TEST(DecodeReferences, EndOfSliceEndsTheReference) {
  // The same bytes give different answers by cut: &ampx stays text when whole, but cut at 4 the
  // name ends with the slice and decodes. &#1000 cut at 3 leaves &#1, which is byte 1, though 1000
  // is out of range.
  const CutCase cases[] = {
      {"&am", 3, "&am"},
      {"&amp;", 3, "&am"},
      {"&amp;", 4, "&"},
      {"&ampx", 4, "&"},
      {"&amp;x", 4, "&"},
      {"&#65", 4, "A"},
      {"&#650;", 4, "A"},
      {"&#65;", 4, "A"},
      {"&#x41", 5, "A"},
      {"&#x410", 5, "A"},
      {"&#1000", 3, "\x01"},
      {"&#", 2, "&#"},
      {"&#65", 2, "&#"},
      {"&#x41", 3, "&#x"},
      {"&l", 2, "&l"},
      {"&lt", 2, "&l"},
      {"&", 1, "&"},
      {"&amp", 1, "&"},
      {"&quot", 4, "&quo"},
      {"&quot", 5, "\""},
      {"&quotx", 5, "\""},
      {"&gt;", 3, ">"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE("buffer \"" + escapeBytes(c.buffer) + "\" cut at " + std::to_string(c.sliceLength));
    EXPECT_EQ(escapeBytes(stored(c.buffer, c.sliceLength, DecodeReferences)), escapeBytes(c.expected));
  }
}

struct DirectCase {
  std::string slice;
  // The decoded byte value, or -1 when nothing decodes; the position then stays where it was.
  int result;
  size_t advance;  // how far the position moves
};

TEST(DecodeCharRef, ResultAndPosition) {
  // The advance counts one closing semicolon if present: &amp;; moves 5 and leaves the second one,
  // &amp moves 4.
  const DirectCase cases[] = {
      {"&amp;", '&', 5},   {"&amp", '&', 4},   {"&amp;;", '&', 5}, {"&amp x", '&', 4},  {"&apos;", '\'', 6},
      {"&gt", '>', 3},     {"&lt;x", '<', 4},  {"&quot;", '"', 6}, {"&#65;", 65, 5},    {"&#65", 65, 4},
      {"&#65x", 65, 4},    {"&#x41;", 65, 6},  {"&#x7F", 127, 5},  {"&#0001;", 1, 7},   {"&ampx", -1, 0},
      {"&#0;", -1, 0},     {"&#128;", -1, 0},  {"&#;", -1, 0},     {"&", -1, 0},        {"&x", -1, 0},
      {"&#X41;", -1, 0},   {"&#1000000;", -1, 0},
  };
  for (const DirectCase& c : cases) {
    SCOPED_TRACE("slice \"" + escapeBytes(c.slice) + "\"");
    // The call moves this pointer through its address, so the distance from the slice's start is
    // what was consumed.
    const char* position = c.slice.data();
    EXPECT_EQ(decodeCharRef(&position, c.slice.data() + c.slice.size()), c.result);
    EXPECT_EQ(static_cast<size_t>(position - c.slice.data()), c.advance);
  }
}

}  // namespace
