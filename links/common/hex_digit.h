// The value of one ASCII hexadecimal digit: percent escapes, IPv6 pieces, numeric
// references and chunk sizes all read them.
#pragma once

// 0 to 15, or -1 when c is no hexadecimal digit.
inline int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(c | 0x20);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}
