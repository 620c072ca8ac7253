/*
 * Recognises, reads and writes IPv4 hosts. endsInNumber looks only at the last label and tells
 * whether the host has to be an address; parseIpv4 splits the whole host at its dots and packs the
 * parts into 32 bits. Both read hex through parseNumber, so they agree on what a hex number is.
 * appendIpv4 turns the packed value back into text.
 */
#include "links/url/ipv4.h"

namespace {

// Past 2^32 the value only needs to stay too big: saturate rather than overflow.
constexpr uint64_t kTooBig = uint64_t{1} << 33;

// A part: "" fails; 0x or 0X starts hex, a further leading 0 octal; "0x" alone is 0.
bool parseNumber(const char* p, size_t n, uint64_t* value) {
  if (n == 0) return false;
  unsigned radix = 10;
  if (n >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    n -= 2;
    radix = 16;
  } else if (n >= 2 && p[0] == '0') {
    p += 1;
    n -= 1;
    radix = 8;
  }
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = p[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    if (digit >= radix) return false;
    v = v * radix + digit;
    // With v held to 2^33, the next digit gives at most 2^33 * 16 + 15, far inside 64 bits,
    // however many digits follow.
    if (v > kTooBig) v = kTooBig;
  }
  *value = v;
  return true;
}

}  // namespace

bool endsInNumber(const char* host, size_t n) {
  size_t end = n;
  if (end > 0 && host[end - 1] == '.') {
    --end;
    // A single label with its dot ("1.") still counts as the last one; only "." does not.
    if (end == 0) return false;
  }
  size_t start = end;
  while (start > 0 && host[start - 1] != '.') --start;
  const char* last = host + start;
  const size_t length = end - start;
  if (length == 0) return false;
  bool digits = true;
  for (size_t i = 0; i < length; ++i) digits = digits && last[i] >= '0' && last[i] <= '9';
  // Digits alone are enough, even where parseNumber would refuse them: "09" is no octal number, so
  // parseIpv4 fails on it.
  if (digits) return true;
  uint64_t ignored = 0;
  return length >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') && parseNumber(last, length, &ignored);
}

bool parseIpv4(const char* host, size_t n, uint32_t* address) {
  if (n > 0 && host[n - 1] == '.' && n > 1) --n;
  uint64_t parts[4];
  size_t count = 0;
  size_t start = 0;
  // Running to i == n lets the end close the last part as a dot would.
  for (size_t i = 0; i <= n; ++i) {
    if (i < n && host[i] != '.') continue;
    if (count == 4) return false;
    if (!parseNumber(host + start, i - start, &parts[count])) return false;
    ++count;
    start = i + 1;
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    if (parts[i] > 255) return false;
  }
  // The last part fills the bytes that the others leave: in "1.256" it may go up to 2^24 - 1, and
  // the address is 1.0.1.0.
  if (parts[count - 1] >= (uint64_t{1} << (8 * (5 - count)))) return false;
  uint64_t value = parts[count - 1];
  for (size_t i = 0; i + 1 < count; ++i) value += parts[i] << (8 * (3 - i));
  *address = static_cast<uint32_t>(value);
  return true;
}

void appendIpv4(UrlText* out, uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned part = (address >> shift) & 255;
    if (part >= 100) out->push_back(static_cast<char>('0' + part / 100));
    if (part >= 10) out->push_back(static_cast<char>('0' + part / 10 % 10));
    out->push_back(static_cast<char>('0' + part % 10));
    if (shift) out->push_back('.');
  }
}
