#include <cstddef>

#include "links/markup/markup.h"

// A skip search: a "-->" must have a "-" or ">" among any three bytes in a row,
// so most probes move on by three. Offsets from start keep every read before end.
const char* skipComment(const char* start, const char* end) {
  const size_t n = static_cast<size_t>(end - start);
  const char* s = start;
  size_t i = 2;
  while (i < n) {
    const char c = s[i];
    if (c != '-' && c != '>') {
      i += 3;
      continue;
    }
    if (c == '>') {
      if (s[i - 1] == '-' && s[i - 2] == '-') return s + i + 1;
      i += 3;
      continue;
    }
    if (s[i - 1] != '-') {
      // A lone "-": the earliest "-->" it can begin ends two bytes on.
      do {
        i += 2;
        if (i >= n) return nullptr;
      } while (s[i] == '-' && s[i - 1] != '-');
      if (s[i] == '>' && s[i - 1] == '-') return s + i + 1;
      if (s[i] != '-') {
        i += 3;
        continue;
      }
    }
    // Two dashes: any run of further dashes may still close with ">".
    while (++i < n && s[i] == '-') {
    }
    if (i >= n) return nullptr;
    if (s[i] == '>') return s + i + 1;
    i += 3;
  }
  return nullptr;
}
