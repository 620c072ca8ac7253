#include "links/output/json_string.h"

#include <cstdint>
#include <cstring>

#include "links/output/link_output.h"

namespace {

enum JsonByte : unsigned char {
  Plain = 0,    // written as it is
  Escaped = 1,  // '"', '\\', a control or DEL
  Wide = 2,     // 0x80 and above: the start, or not, of a UTF-8 sequence
};

struct JsonTable {
  unsigned char of[256];
};

constexpr JsonTable makeJsonTable() {
  JsonTable t{};
  for (int c = 0; c < 256; ++c) {
    t.of[c] = c < 0x20 || c == '"' || c == '\\' || c == 0x7F ? Escaped : c >= 0x80 ? Wide : Plain;
  }
  return t;
}

constexpr JsonTable kJson = makeJsonTable();

void putJsonEscape(unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  const char shortForm = c == '"'    ? '"'
                         : c == '\\' ? '\\'
                         : c == '\n' ? 'n'
                         : c == '\r' ? 'r'
                         : c == '\t' ? 't'
                         : c == '\b' ? 'b'
                         : c == '\f' ? 'f'
                                     : 0;
  if (shortForm) {
    const char escaped[2] = {'\\', shortForm};
    putBytes(escaped, sizeof escaped);
    return;
  }
  const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
  putBytes(escaped, sizeof escaped);
}

// Past the eight-byte words of [p, end) that hold only printable ASCII other than '"' and '\\'.
const unsigned char* pastPlainWords(const unsigned char* p, const unsigned char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    const uint64_t quote = w ^ (kOnes * '"');
    const uint64_t backslash = w ^ (kOnes * '\\');
    const uint64_t del = w ^ (kOnes * 0x7F);
    // A byte below 0x20, a zero byte in a comparison, or a high bit: the word needs a look.
    const uint64_t marks = ((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                           ((del - kOnes) & ~del) | w;
    if (marks & kHigh) break;
    p += 8;
  }
  return p;
}

}  // namespace

size_t utf8SequenceAt(const unsigned char* p, const unsigned char* end, size_t* errorLength) {
  const unsigned char lead = p[0];
  size_t length = 0;
  unsigned char low = 0x80;  // the second byte's range, narrowed for overlong forms, surrogates and past U+10FFFF
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    *errorLength = 1;
    return 0;
  }
  size_t i = 1;
  for (; i < length && p + i < end; ++i) {
    const unsigned char c = p[i];
    if (c < low || c > high) break;
    low = 0x80;
    high = 0xBF;
  }
  if (i == length) return length;
  *errorLength = i;
  return 0;
}

void putJsonString(const char* bytes, size_t n) {
  putByte('"');
  putJsonText(bytes, n);
  putByte('"');
}

void putJsonText(const char* bytes, size_t n) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* const end = p + n;
  const unsigned char* run = p;
  while (p < end) {
    // Most of a link is plain ASCII: eight bytes a step until a byte needs a look.
    p = pastPlainWords(p, end);
    if (p == end) break;
    const unsigned char kind = kJson.of[*p];
    if (kind == Plain) {
      ++p;
      continue;
    }
    size_t errorLength = 0;
    const size_t valid = kind == Wide ? utf8SequenceAt(p, end, &errorLength) : 0;
    if (valid) {
      p += valid;
      continue;
    }
    putBytes(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    if (kind == Escaped) {
      putJsonEscape(*p);
      ++p;
    } else {
      putBytes("\xEF\xBF\xBD", 3);
      p += errorLength;
    }
    run = p;
  }
  putBytes(reinterpret_cast<const char*>(run), static_cast<size_t>(end - run));
}
