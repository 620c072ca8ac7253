#include "decode_units.h"

#include "pair_byte.h"

void decodeUnits(const unsigned char* text, apr_size_t units, unsigned char* bytes) {
  // The separator at text[2] is never loaded: it is skipped unseen.
  for (apr_size_t i = 0; i < units; ++i, text += 3) {
    const unsigned high = kHexDigits.value[text[0]];
    const unsigned low = kHexDigits.value[text[1]];
    // One test for both characters, as only a non-digit has bit 4; such pairs are rare.
    bytes[i] = (high | low) < 16 ? static_cast<unsigned char>((high << 4) | low) : pairByte(text[0], text[1]);
  }
}
