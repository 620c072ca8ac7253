// One table lookup answers every character-class question the scanner asks.
#pragma once

#include <cstdint>

#include "links/common/byte_classes.h"

enum ByteClass : uint8_t {
  SpaceByte = 1,       // isspace in the default locale: tab, LF, VT, FF, CR, space
  NameByte = 2,        // 0x21 to 0x7E except "/", "=" and ">"
  ValueEndByte = 4,    // ends an unquoted value: whitespace or ">"
  DeclSpaceByte = 8,   // whitespace between the parts of a declaration: tab, LF, CR, space
  PrintableByte = 16,  // 0x21 to 0x7E: may follow an attribute name that has no value
};

struct ByteClassTable {
  uint8_t bits[256];
};

constexpr ByteClassTable makeByteClassTable() {
  ByteClassTable t{};
  for (int c = 0; c < 256; ++c) {
    uint8_t b = 0;
    const bool space = (c >= 0x09 && c <= 0x0D) || c == 0x20;
    if (space) b |= SpaceByte | ValueEndByte;
    if (c == '>') b |= ValueEndByte;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') b |= DeclSpaceByte;
    if (c >= 0x21 && c <= 0x7E) {
      b |= PrintableByte;
      if (c != '/' && c != '=' && c != '>') b |= NameByte;
    }
    t.bits[c] = b;
  }
  return t;
}

inline constexpr ByteClassTable kByteClass = makeByteClassTable();

inline bool hasClass(char c, uint8_t cls) { return (kByteClass.bits[static_cast<unsigned char>(c)] & cls) != 0; }
