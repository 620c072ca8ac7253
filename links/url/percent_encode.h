// The percent-encode sets of URLs, one bit per set for each byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include "links/url/url_text.h"

enum PercentEncodeSet : uint8_t {
  C0ControlSet = 1,     // C0 controls and every byte past 0x7E
  FragmentSet = 2,      // C0 controls, space " < > `
  QuerySet = 4,         // C0 controls, space " # < >
  SpecialQuerySet = 8,  // the query set and '
  PathSet = 16,         // the query set, ? ^ ` { }
  UserinfoSet = 32,     // the path set, / : ; = @ [ \ ] ^ |
};

constexpr uint8_t percentEncodeSetsOf(unsigned b) {
  uint8_t sets = 0;
  const bool c0 = b < 0x20 || b > 0x7E;
  if (c0) sets |= C0ControlSet;
  if (c0 || b == ' ' || b == '"' || b == '<' || b == '>' || b == '`') sets |= FragmentSet;
  const bool query = c0 || b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
  if (query) sets |= QuerySet;
  if (query || b == '\'') sets |= SpecialQuerySet;
  const bool path = query || b == '?' || b == '^' || b == '`' || b == '{' || b == '}';
  if (path) sets |= PathSet;
  if (path || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= '^') || b == '|') {
    sets |= UserinfoSet;
  }
  return sets;
}

// Bit s of bits[b] is set when byte b is in set s: one load per byte in the parser's loops.
struct PercentEncodeTable {
  uint8_t bits[256];
  constexpr PercentEncodeTable() : bits() {
    for (unsigned b = 0; b < 256; ++b) bits[b] = percentEncodeSetsOf(b);
  }
  uint8_t operator[](unsigned char b) const { return bits[b]; }
};

inline constexpr PercentEncodeTable kPercentEncode{};

// Appends the byte, as %XX when it is in the set. Bytes past 0x7F are UTF-8 already:
// each is encoded on its own, which is what encoding its code point gives.
inline void appendEncoded(UrlText* out, unsigned char byte, uint8_t set) {
  if (kPercentEncode[byte] & set) {
    static const char kHex[] = "0123456789ABCDEF";
    const char triple[3] = {'%', kHex[byte >> 4], kHex[byte & 15]};
    out->append(triple, 3);
  } else {
    out->push_back(static_cast<char>(byte));
  }
}

void appendEncoded(UrlText* out, const char* bytes, size_t n, uint8_t set);

// The bytes with each %XX of two hex digits decoded; any other % stays.
void percentDecode(const char* bytes, size_t n, UrlText* out);
