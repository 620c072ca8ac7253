// ASCII letters compared ignoring case, as the link reporter matches names and schemes:
// tolower in the default locale, which qvlinks never changes.
#pragma once

#include <cstring>

struct LowerAsciiTable {
  char of[256];
};

constexpr LowerAsciiTable makeLowerAsciiTable() {
  LowerAsciiTable t{};
  for (int c = 0; c < 256; ++c) t.of[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return t;
}

inline constexpr LowerAsciiTable kLinkLowerAscii = makeLowerAsciiTable();

inline char lowerAscii(char c) { return kLinkLowerAscii.of[static_cast<unsigned char>(c)]; }

// s begins with prefix, which is written in lower case.
inline bool startsWithNoCase(const char* s, const char* prefix) {
  for (; *prefix; ++s, ++prefix) {
    if (lowerAscii(*s) != *prefix) return false;
  }
  return true;
}

inline bool equalsNoCase(const char* s, const char* lowerWord) {
  return startsWithNoCase(s, lowerWord) && s[std::strlen(lowerWord)] == '\0';
}

// The n bytes at p are lowerWord, ignoring the case of ASCII letters: header names and tokens.
inline bool spanEqualsNoCase(const char* p, size_t n, const char* lowerWord) {
  if (std::strlen(lowerWord) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (lowerAscii(p[i]) != lowerWord[i]) return false;
  }
  return true;
}

// HTML's ASCII whitespace: tab, line feed, form feed, carriage return, space.
inline bool asciiWhitespace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
