#include "links/browser_text/named_refs.h"

#include <string.h>

namespace {

// Index of a name's first letter in kNamedRefLetterStart, or -1 for a byte no name starts with.
int letterIndex(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return 26 + (c - 'a');
  return -1;
}

// The byte at position k of a row known to be longer than k.
inline unsigned char nameByte(size_t row, size_t k) { return static_cast<unsigned char>(kNamedRefs[row].name[k]); }

}  // namespace

const NamedRef* matchNamedRef(const char* p, const char* end) {
  if (p >= end) return nullptr;
  int letter = letterIndex(static_cast<unsigned char>(*p));
  if (letter < 0) return nullptr;
  size_t lo = kNamedRefLetterStart[letter];
  size_t hi = kNamedRefLetterStart[letter + 1];
  size_t available = static_cast<size_t>(end - p);
  const NamedRef* best = nullptr;
  // Rows [lo, hi) share the first k bytes with the input; sorted, so a row of exactly k
  // bytes, the one complete match among them, comes first.
  for (size_t k = 1; lo < hi; ++k) {
    if (kNamedRefs[lo].nameLength == k) {
      best = &kNamedRefs[lo];
      ++lo;
    }
    if (k == available || lo == hi) break;
    unsigned char c = static_cast<unsigned char>(p[k]);
    // Every row left is longer than k: narrow to those whose byte k is c, by binary search.
    size_t a = lo, b = hi;
    while (a < b) {
      size_t mid = a + (b - a) / 2;
      if (nameByte(mid, k) < c)
        a = mid + 1;
      else
        b = mid;
    }
    size_t first = a;
    b = hi;
    while (a < b) {
      size_t mid = a + (b - a) / 2;
      if (nameByte(mid, k) <= c)
        a = mid + 1;
      else
        b = mid;
    }
    lo = first;
    hi = a;
  }
  return best;
}

const NamedRef* matchNamedRefPlain(const char* p, const char* end) {
  size_t available = static_cast<size_t>(end - p);
  const NamedRef* best = nullptr;
  for (size_t i = 0; i < kNamedRefCount; ++i) {
    const NamedRef& row = kNamedRefs[i];
    if (row.nameLength <= available && memcmp(row.name, p, row.nameLength) == 0 &&
        (best == nullptr || row.nameLength > best->nameLength))
      best = &row;
  }
  return best;
}
