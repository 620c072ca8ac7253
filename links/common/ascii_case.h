// ASCII letters compared ignoring case, as the link reporter matches names and schemes:
// tolower in the default locale, which qvlinks never changes.
#pragma once

#include <cstddef>
#include <cstring>

#include "links/common/byte_classes.h"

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
