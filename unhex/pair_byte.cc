#include "unhex/pair_byte.h"

// Written out rather than apr_strtoi64 on a NUL-terminated copy: the tests compare the two on
// every one- and two-character pair, and this is about three times as fast on pairs that are
// not two digits, which CR LF lines make of two pairs in three.
unsigned char pairByte(unsigned char first, unsigned char second) {
  const unsigned high = kHexDigits.value[first];
  const unsigned low = kHexDigits.value[second];
  // A non-digit ends the number, so "0x" stops at its 0: no digit follows the prefix.
  if (high < 16) return static_cast<unsigned char>(low < 16 ? (high << 4) | low : high);
  // Only white space or a sign may stand before the one digit left.
  const unsigned digit = low < 16 ? low : 0;
  switch (first) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case '+':
      return static_cast<unsigned char>(digit);
    case '-':
      return static_cast<unsigned char>(0u - digit);
    default:
      return 0;
  }
}
