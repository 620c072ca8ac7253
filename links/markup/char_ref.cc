#include "links/markup/markup.h"

namespace {

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Passes one ";" right after a reference.
const char* afterSemicolon(const char* p, const char* end) { return (p < end && *p == ';') ? p + 1 : p; }

int numericRef(const char** position, const char* hash, const char* end) {
  const char* p = hash + 1;
  if (p == end) return -1;
  const int base = (*p == 'x') ? 16 : 10;
  if (base == 16) ++p;
  int value = 0;
  int digits = 0;
  // Stop once the value reaches 256: no more digits can bring it back into range.
  while (p < end && value < 256) {
    const int d = (base == 16) ? hexDigit(*p) : ((*p >= '0' && *p <= '9') ? *p - '0' : -1);
    if (d < 0) break;
    value = value * base + d;
    ++digits;
    ++p;
  }
  if (digits == 0 || value == 0 || value > 127) return -1;
  *position = afterSemicolon(p, end);
  return value;
}

// Matches `name` right after the "&" when it is followed by the end or a byte that is not alphanumeric.
bool namedRef(const char** position, const char* afterAmp, const char* end, const char* name) {
  const char* p = afterAmp;
  for (; *name; ++name, ++p) {
    if (p == end || *p != *name) return false;
  }
  if (p < end && isAsciiAlnum(*p)) return false;
  *position = afterSemicolon(p, end);
  return true;
}

}  // namespace

int decodeCharRef(const char** position, const char* sliceEnd) {
  const char* const next = *position + 1;
  if (next >= sliceEnd) return -1;
  switch (*next) {
    case '#':
      return numericRef(position, next, sliceEnd);
    case 'a':
      if (namedRef(position, next, sliceEnd, "amp")) return '&';
      if (namedRef(position, next, sliceEnd, "apos")) return '\'';
      return -1;
    case 'g':
      return namedRef(position, next, sliceEnd, "gt") ? '>' : -1;
    case 'l':
      return namedRef(position, next, sliceEnd, "lt") ? '<' : -1;
    case 'q':
      return namedRef(position, next, sliceEnd, "quot") ? '"' : -1;
    default:
      return -1;
  }
}
