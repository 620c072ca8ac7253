// Which attributes of a start tag -b hands over: the link table's names for the tag and
// its added rows, href of base, http-equiv, content and charset of meta; each matched by
// whole name.
#pragma once

#include <cstddef>

#include "links/markup/byte_class.h"

constexpr size_t kMostWanted = 8;

struct TagNameRow;

struct WantedNames {
  const TagNameRow* row;           // tagNameRowOf's answer for the tag, found with the names
  size_t count;
  const char* names[kMostWanted];  // lower case, each ending in a NUL byte
  size_t lengths[kMostWanted];
  char text[kMostWanted][24];      // what names point at
};

// For each first letter a to z, bit n set when a tag of n bytes (below 32) beginning with it
// has wanted names: filled before main, from the table the lookup below reads.
extern unsigned gWantedShapes[26];

// The lookup past that test: the rows of the tag's first letter and length.
const WantedNames* wantedRowFor(const char* tag, size_t n);

// The names wanted of a tag (lower case, n bytes), or null when none is. Inline: most tags
// of a page have none, and one load and a bit test tell it.
inline const WantedNames* wantedNamesFor(const char* tag, size_t n) {
  const unsigned letter = static_cast<unsigned char>(tag[0]) - 'a';
  if (letter >= 26 || n >= 32 || !((gWantedShapes[letter] >> n) & 1u)) return nullptr;
  return wantedRowFor(tag, n);
}

// Which of the wanted names [name, name + n) is, in ASCII case, or -1. Inline: it runs for
// every attribute of a tag that has wanted names.
inline int wantedIndex(const WantedNames* wanted, const char* name, size_t n) {
  for (size_t i = 0; i < wanted->count; ++i) {
    if (wanted->lengths[i] != n) continue;
    const char* const w = wanted->names[i];
    size_t k = 0;
    while (k < n && kLowerAscii.of[static_cast<unsigned char>(name[k])] == w[k]) ++k;
    if (k == n) return static_cast<int>(i);
  }
  return -1;
}
