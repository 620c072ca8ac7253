// Where comments and CDATA sections end. A comment's text ends at the first "--" (after
// which more dashes are text) followed by ">" or by "!>"; "<!-->" and "<!--->" are empty
// comments, handled where the comment opens. Nested "<!--" needs no state of its own: its
// "--" counts as any other.
#include <cstring>

#include "links/browser/scan_steps.h"

const char* commentEnd(const char* p, const char* end, const char** dataEnd, const char** resumeAt) {
  for (;;) {
    const char* const d = static_cast<const char*>(std::memchr(p, '-', static_cast<size_t>(end - p)));
    if (!d) {
      *resumeAt = end;
      return nullptr;
    }
    if (d + 1 == end) {
      *resumeAt = d;
      return nullptr;
    }
    if (d[1] != '-') {
      p = d + 1;
      continue;
    }
    const char* j = d + 2;
    while (j < end && *j == '-') ++j;
    if (j == end) {
      *resumeAt = j - 2;
      return nullptr;
    }
    if (*j == '>') {
      *dataEnd = j - 2;
      return j + 1;
    }
    if (*j == '!') {
      if (j + 1 == end) {
        *resumeAt = j - 2;
        return nullptr;
      }
      if (j[1] == '>') {
        *dataEnd = j - 2;
        return j + 2;
      }
      p = j + 1;
      continue;
    }
    p = j;
  }
}

// At the end of the document the pending "-", "--" or "--!" is not text.
const char* commentDataEndAtEof(const char* data, const char* end) {
  size_t dashes = 0;
  while (end - data > static_cast<ptrdiff_t>(dashes) && end[-1 - static_cast<ptrdiff_t>(dashes)] == '-') ++dashes;
  if (dashes >= 2) return end - 2;
  if (dashes == 1) return end - 1;
  if (end - data >= 3 && end[-1] == '!' && end[-2] == '-' && end[-3] == '-') return end - 3;
  return end;
}

const char* cdataEnd(const char* p, const char* end, const char** dataEnd, const char** resumeAt) {
  for (;;) {
    const char* const d = static_cast<const char*>(std::memchr(p, ']', static_cast<size_t>(end - p)));
    if (!d) {
      *resumeAt = end;
      return nullptr;
    }
    if (end - d < 3) {
      *resumeAt = d;
      return nullptr;
    }
    if (d[1] == ']' && d[2] == '>') {
      *dataEnd = d;
      return d + 3;
    }
    p = d + 1;
  }
}
