/*
 * Escapes a string byte by byte: four bytes get a short C escape, others outside 0x20 to 0x7E
 * become \x with two hex digits, and the rest stay as they are.
 */
#include "tests/support/escape_bytes.h"

std::string escapeBytes(const std::string& bytes) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (const char ch : bytes) {
    // Where char is signed, a byte such as 0xE9 would be negative and index hex out of range.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}
