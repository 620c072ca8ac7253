#include "links/browser_text/attribute_value.h"

#include <string.h>

#include "links/browser_text/named_refs.h"
#include "links/browser_text/put_code_point.h"
#include "links/common/hex_digit.h"

namespace {

// The code points a numeric reference to 0x80-0x9F names instead, as windows-1252 reads
// those bytes; 0 where the number is kept (0x81, 0x8D, 0x8F, 0x90, 0x9D).
const unsigned short kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

constexpr unsigned long kPastMax = 0x110000;

inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool isAlpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool isAlnum(unsigned char c) { return isDigit(c) || isAlpha(c); }
// The numeric character reference end state: what the number stands for.
unsigned long numericReferenceCodePoint(unsigned long code) {
  if (code == 0 || code >= kPastMax || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFD;
  if (code >= 0x80 && code <= 0x9F && kC1Replacements[code - 0x80] != 0) return kC1Replacements[code - 0x80];
  return code;
}

// A reference from '&' at p: writes its text and returns the byte after it, or writes
// nothing and returns p when the '&' stands for itself.
const char* decodeReference(const char* p, const char* end, char** out) {
  const char* q = p + 1;
  if (q == end) return p;
  // "&amp;", nearly every reference in a link's query: the table's answer without its search.
  if (end - q >= 4 && memcmp(q, "amp;", 4) == 0) {
    *(*out)++ = '&';
    return q + 4;
  }
  unsigned char c = static_cast<unsigned char>(*q);
  if (c == '#') {
    ++q;
    bool hex = q < end && (*q == 'x' || *q == 'X');
    if (hex) ++q;
    const char* digits = q;
    unsigned long code = 0;
    // Past U+10FFFF the number can only give U+FFFD: it stops growing so it cannot overflow.
    if (hex) {
      for (int v; q < end && (v = hexDigitValue(*q)) >= 0; ++q)
        code = code >= kPastMax ? kPastMax : code * 16 + static_cast<unsigned long>(v);
    } else {
      for (; q < end && isDigit(static_cast<unsigned char>(*q)); ++q)
        code = code >= kPastMax ? kPastMax : code * 10 + static_cast<unsigned long>(*q - '0');
    }
    if (q == digits) return p;  // "&#" or "&#x" without a digit stays as written
    if (q < end && *q == ';') ++q;
    *out = putCodePoint(*out, numericReferenceCodePoint(code));
    return q;
  }
  if (!isAlnum(c)) return p;
  const NamedRef* ref = matchNamedRef(q, end);
  if (ref == nullptr) return p;  // the ambiguous ampersand: the text stays as written
  const char* after = q + ref->nameLength;
  // In an attribute, "&amp=" or "&ampx" stays as written, for the sake of old query strings.
  if (ref->name[ref->nameLength - 1] != ';' && after < end &&
      (*after == '=' || isAlnum(static_cast<unsigned char>(*after))))
    return p;
  memcpy(*out, ref->text, ref->textLength);
  *out += ref->textLength;
  return after;
}

// The bytes decodeAttributeValue acts on; every other byte is copied as it is.
inline bool isActedOn(unsigned char c) { return c == '&' || c == '\0' || c == '\r'; }

}  // namespace

bool attributeValueNeedsDecoding(const char* p, const char* end) {
  for (; p < end; ++p)
    if (isActedOn(static_cast<unsigned char>(*p))) return true;
  return false;
}

size_t decodeAttributeValue(const char* p, const char* end, char* out) {
  if (p == end) return 0;  // an empty value may come as null pointers
  char* start = out;
  while (p < end) {
    const char* run = p;
    while (p < end && !isActedOn(static_cast<unsigned char>(*p))) ++p;
    memcpy(out, run, static_cast<size_t>(p - run));
    out += p - run;
    if (p == end) break;
    if (*p == '\0') {
      out = putCodePoint(out, 0xFFFD);
      ++p;
    } else if (*p == '\r') {
      *out++ = '\n';
      ++p;
      if (p < end && *p == '\n') ++p;
    } else {
      const char* next = decodeReference(p, end, &out);
      if (next == p) {
        *out++ = '&';
        ++p;
      } else {
        p = next;
      }
    }
  }
  return static_cast<size_t>(out - start);
}
