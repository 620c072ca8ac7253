// The ASCII byte classes every reader shares, each written once. Wide searches that test
// the same classes a vector at a time keep their own form and point here.
#pragma once

// tolower in the default locale, which qvlinks never changes: A to Z only.
struct LowerAsciiTable {
  char of[256];
};

constexpr LowerAsciiTable makeLowerAsciiTable() {
  LowerAsciiTable t{};
  for (int c = 0; c < 256; ++c) t.of[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return t;
}

inline constexpr LowerAsciiTable kLowerAscii = makeLowerAsciiTable();

inline char lowerAscii(char c) { return kLowerAscii.of[static_cast<unsigned char>(c)]; }

// HTML's ASCII whitespace: tab, line feed, form feed, carriage return, space.
constexpr bool asciiWhitespace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
