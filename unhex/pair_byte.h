// The byte of one pair: the two characters read as a base-16 number, low 8 bits.
#pragma once

struct HexDigitTable {
  // 0-15 for a hexadecimal digit; 0x10 for every other byte, a bit no digit value has.
  unsigned char value[256];
};

constexpr HexDigitTable makeHexDigitTable() {
  HexDigitTable table{};
  for (int c = 0; c < 256; ++c) table.value[c] = 0x10;
  for (int d = 0; d < 10; ++d) table.value['0' + d] = static_cast<unsigned char>(d);
  for (int d = 0; d < 6; ++d) {
    table.value['a' + d] = static_cast<unsigned char>(10 + d);
    table.value['A' + d] = static_cast<unsigned char>(10 + d);
  }
  return table;
}

inline constexpr HexDigitTable kHexDigits = makeHexDigitTable();

// Any pair, with the leading white space, sign and prefix that apr_strtoi64 in base 16
// accepts; a NUL ends the text, so a pair cut short by the end of input is (c, '\0').
unsigned char pairByte(unsigned char first, unsigned char second);
