/*
 * Converts IPv6 hosts between text and eight 16-bit pieces. parseIpv6 fills the pieces from the
 * left, remembers where "::" stood and at the end moves what followed it to the right edge; a
 * dotted IPv4 tail fills two pieces. appendIpv6 first finds the zero run to shorten, then writes
 * the pieces around it.
 */
#include "links/url/ipv6.h"

#include "links/common/hex_digit.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool parseIpv6(const char* text, size_t n, uint16_t pieces[8]) {
  for (int i = 0; i < 8; ++i) pieces[i] = 0;
  int pieceIndex = 0;
  int compress = -1;
  size_t p = 0;
  auto at = [&](size_t i) { return i < n ? text[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return false;
    p += 2;
    // The "::" takes up one piece itself, so it stands for at least one zero; compress is the
    // index just after that piece.
    compress = ++pieceIndex;
  }
  while (p < n) {
    if (pieceIndex == 8) return false;
    if (text[p] == ':') {
      if (compress != -1) return false;
      ++p;
      compress = ++pieceIndex;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && p < n && hexDigitValue(text[p]) >= 0) {
      value = value * 16 + static_cast<unsigned>(hexDigitValue(text[p]));
      ++p;
      ++length;
    }
    if (p < n && text[p] == '.') {
      if (length == 0) return false;
      // The digits just read as hex were the first decimal number, so they are read again. The
      // tail needs two pieces, hence an index of at most 6.
      p -= static_cast<size_t>(length);
      if (pieceIndex > 6) return false;
      int numbersSeen = 0;
      while (p < n) {
        int ipv4Piece = -1;
        if (numbersSeen > 0) {
          if (text[p] == '.' && numbersSeen < 4) {
            ++p;
          } else {
            return false;
          }
        }
        if (p >= n || !isDigit(text[p])) return false;
        while (p < n && isDigit(text[p])) {
          const int number = text[p] - '0';
          if (ipv4Piece == -1) {
            ipv4Piece = number;
          } else if (ipv4Piece == 0) {
            return false;
          } else {
            ipv4Piece = ipv4Piece * 10 + number;
          }
          if (ipv4Piece > 255) return false;
          ++p;
        }
        // "192.168" becomes 0xC0 * 0x100 + 0xA8 = 0xC0A8.
        pieces[pieceIndex] = static_cast<uint16_t>(pieces[pieceIndex] * 0x100 + ipv4Piece);
        ++numbersSeen;
        if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
      }
      if (numbersSeen != 4) return false;
      break;
    }
    if (p < n && text[p] == ':') {
      ++p;
      if (p >= n) return false;
    } else if (p < n) {
      return false;
    }
    pieces[pieceIndex] = static_cast<uint16_t>(value);
    ++pieceIndex;
  }
  if (compress != -1) {
    // For "::1", compress is 1 and pieceIndex 2: one swap trades pieces[1] with pieces[7], leaving
    // seven zeros before the 1.
    int swaps = pieceIndex - compress;
    pieceIndex = 7;
    while (pieceIndex != 0 && swaps > 0) {
      const uint16_t t = pieces[pieceIndex];
      pieces[pieceIndex] = pieces[compress + swaps - 1];
      pieces[compress + swaps - 1] = t;
      --pieceIndex;
      --swaps;
    }
  } else if (pieceIndex != 8) {
    return false;
  }
  return true;
}

void appendIpv6(UrlText* out, const uint16_t pieces[8]) {
  int compress = -1;
  int longest = 1;
  for (int i = 0; i < 8;) {
    if (pieces[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    // Starting longest at 1 keeps a lone zero from being shortened; the strict comparison keeps
    // the first of equal runs.
    if (j - i > longest) {
      longest = j - i;
      compress = i;
    }
    i = j;
  }
  static const char kHex[] = "0123456789abcdef";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && pieces[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // Past the first piece, the one before has already written a colon, so one more completes
      // the pair.
      out->append("::", i == 0 ? 2 : 1);
      ignore0 = true;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (pieces[i] >> shift) & 15;
      if (digit == 0 && !started && shift) continue;
      started = true;
      out->push_back(kHex[digit]);
    }
    if (i != 7) out->push_back(':');
  }
}
