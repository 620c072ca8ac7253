#include "strict_check.h"

#include "digit_blocks.h"
#include "pair_byte.h"

apr_size_t firstBadUnitByte(const unsigned char* text, apr_size_t length, int phase) {
  for (apr_size_t i = 0; i < length; ++i) {
    const bool fits = phase == 2 ? isPlainSpace(text[i]) : kHexDigits.value[text[i]] < 16;
    if (!fits) return i;
    phase = phase == 2 ? 0 : phase + 1;
  }
  return length;
}

apr_size_t firstBadPlainByte(const unsigned char* text, apr_size_t length) {
  for (apr_size_t i = 0; i < length; ++i)
    if (kHexDigits.value[text[i]] >= 16 && !isPlainSpace(text[i])) return i;
  return length;
}
