// Which attributes of a start tag -b hands over: the link table's names for the tag and
// its added rows, href of base, http-equiv and content of meta; each matched by whole name.
#pragma once

#include <cstddef>

constexpr size_t kMostWanted = 8;

struct WantedNames {
  size_t count;
  const char* names[kMostWanted];  // lower case
  size_t lengths[kMostWanted];
};

// The names wanted of a tag (lower case, n bytes), or null when none is.
const WantedNames* wantedNamesFor(const char* tag, size_t n);

// Which of the wanted names [name, name + n) is, in ASCII case, or -1.
int wantedIndex(const WantedNames* wanted, const char* name, size_t n);
