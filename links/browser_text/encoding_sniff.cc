/*
 * Decides a document's encoding from its first bytes and an optional charset label. sniffEncoding
 * tries the byte order mark, the label, the prescan and a fixed default in turn, and the first
 * that answers wins. The prescan moves one pointer through at most kPrescanBytes bytes, and
 * getAttribute and prescanMeta advance that same pointer, so each leaves it on a byte the main
 * loop can step over. Running out of bytes inside a construct ends the walk, and the start of the
 * buffer is then tried as an XML declaration. Labels from every path are resolved by
 * encodingForLabel.
 */
#include "links/browser_text/encoding_sniff.h"

#include <string.h>

#include "links/common/byte_classes.h"

namespace {

inline bool isSpace(unsigned char c) { return asciiWhitespace(static_cast<char>(c)); }
// Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61), while '[' (0x5B)
// becomes 0x7B, just past 'z'.
inline bool isLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline unsigned char lower(unsigned char c) { return static_cast<unsigned char>(kLowerAscii.of[c]); }

// Folds the input but not word, which must therefore be given in lower case.
bool startsWithNoCase(const unsigned char* p, const unsigned char* end, const char* word) {
  size_t n = strlen(word);
  if (static_cast<size_t>(end - p) < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (lower(p[i]) != static_cast<unsigned char>(word[i])) return false;
  return true;
}

// No name or value the prescan reads can be longer than the bytes it reads.
struct SniffedAttribute {
  unsigned char name[kPrescanBytes];
  size_t nameLength;
  unsigned char value[kPrescanBytes];
  size_t valueLength;
};

// None means the tag's '>' was reached, so the caller goes on after the tag; OutOfBytes means the
// whole walk stops.
enum class Got { Attribute, None, OutOfBytes };

inline void append(unsigned char* to, size_t* length, unsigned char c) { to[(*length)++] = c; }

// "Get an attribute": from *at, which it moves on. Running out of bytes ends the prescan.
Got getAttribute(const unsigned char** at, const unsigned char* end, SniffedAttribute* a) {
  // Works on a copy: *at is left unmoved when the bytes run out.
  const unsigned char* p = *at;
  a->nameLength = a->valueLength = 0;
  while (p < end && (isSpace(*p) || *p == '/')) ++p;
  if (p == end) return Got::OutOfBytes;
  if (*p == '>') {
    *at = p;
    return Got::None;
  }
  for (;;) {  // the name
    if (p == end) return Got::OutOfBytes;
    unsigned char c = *p;
    // A '=' in first place belongs to the name: "=a=b" gives the name "=a" and the value "b".
    if (c == '=' && a->nameLength > 0) {
      ++p;
      goto value;
    }
    if (isSpace(c)) break;
    if (c == '/' || c == '>') {
      *at = p;
      return Got::Attribute;
    }
    append(a->name, &a->nameLength, lower(c));
    ++p;
  }
  while (p < end && isSpace(*p)) ++p;  // spaces
  if (p == end) return Got::OutOfBytes;
  // No '=' after the spaces, so this byte belongs to what follows: "a b=c" gives a with an empty
  // value, then b with "c".
  if (*p != '=') {
    *at = p;
    return Got::Attribute;
  }
  ++p;
value:
  while (p < end && isSpace(*p)) ++p;
  if (p == end) return Got::OutOfBytes;
  if (*p == '"' || *p == '\'') {
    unsigned char quote = *p++;
    for (;;) {
      if (p == end) return Got::OutOfBytes;
      if (*p == quote) {
        *at = p + 1;
        return Got::Attribute;
      }
      append(a->value, &a->valueLength, lower(*p));
      ++p;
    }
  }
  if (*p == '>') {
    *at = p;
    return Got::Attribute;
  }
  // An unquoted value ends at white space or '>' but not at '/': "charset=utf-8/>" gives "utf-8/",
  // which is then looked up as it stands.
  append(a->value, &a->valueLength, lower(*p));
  ++p;
  for (;;) {
    if (p == end) return Got::OutOfBytes;
    if (isSpace(*p) || *p == '>') {
      *at = p;
      return Got::Attribute;
    }
    append(a->value, &a->valueLength, lower(*p));
    ++p;
  }
}

bool nameIs(const SniffedAttribute& a, const char* word) {
  return a.nameLength == strlen(word) && memcmp(a.name, word, a.nameLength) == 0;
}

// The names a meta tag's prescan has seen: only the three it acts on matter, since a
// repeated other name is passed over either way.
struct SeenNames {
  bool httpEquiv, content, charset;
};

bool labelEncoding(const unsigned char* p, size_t n, Encoding* encoding) {
  return encodingForLabel(reinterpret_cast<const char*>(p), n, encoding);
}

enum class Charset { Null, Failure, Found };

// The meta tag whose attributes begin at *at. Returns whether it gave an encoding.
bool prescanMeta(const unsigned char** at, const unsigned char* end, bool* outOfBytes, Encoding* result) {
  SeenNames seen = {false, false, false};
  bool gotPragma = false;
  // Becomes 1 when the encoding came from content, which counts only beside
  // http-equiv=content-type, and 0 when a charset attribute was seen. It is judged after the last
  // attribute, so their order in the tag does not matter.
  int needPragma = -1;  // null
  Charset charset = Charset::Null;
  Encoding found = Encoding::Utf8;
  SniffedAttribute a;
  for (;;) {
    Got got = getAttribute(at, end, &a);
    if (got == Got::OutOfBytes) {
      *outOfBytes = true;
      return false;
    }
    if (got == Got::None) break;
    if (nameIs(a, "http-equiv")) {
      // The first of a repeated attribute wins, even if its value was of no use.
      if (seen.httpEquiv) continue;
      seen.httpEquiv = true;
      if (a.valueLength == 12 && memcmp(a.value, "content-type", 12) == 0) gotPragma = true;
    } else if (nameIs(a, "content")) {
      if (seen.content) continue;
      seen.content = true;
      // A separate variable, taken over only on success; content never replaces what a charset
      // attribute has already settled.
      Encoding e;
      if (charset == Charset::Null &&
          encodingFromMetaContent(reinterpret_cast<const char*>(a.value),
                                  reinterpret_cast<const char*>(a.value + a.valueLength), &e)) {
        charset = Charset::Found;
        found = e;
        needPragma = 1;
      }
    } else if (nameIs(a, "charset")) {
      if (seen.charset) continue;
      seen.charset = true;
      // Overrides an encoding found in content, even by failing: content="text/html;
      // charset=koi8-r" followed by charset=bogus leaves Failure, and the tag gives nothing.
      charset = labelEncoding(a.value, a.valueLength, &found) ? Charset::Found : Charset::Failure;
      needPragma = 0;
    }
  }
  if (needPragma == -1 || (needPragma == 1 && !gotPragma) || charset != Charset::Found) return false;
  // The tag was just matched as one-byte ASCII characters, so the text cannot really be in
  // two-byte units.
  if (found == Encoding::Utf16Be || found == Encoding::Utf16Le) found = Encoding::Utf8;
  if (found == Encoding::XUserDefined) found = Encoding::Windows1252;
  *result = found;
  return true;
}

// "Get an XML encoding": what a prescan that ran out of bytes gives.
bool xmlEncoding(const unsigned char* p, const unsigned char* end, Encoding* encoding) {
  if (end - p < 5 || memcmp(p, "<?xml", 5) != 0) return false;
  const unsigned char* declarationEnd = static_cast<const unsigned char*>(memchr(p, '>', static_cast<size_t>(end - p)));
  if (declarationEnd == nullptr) return false;
  const unsigned char* q = p;
  for (;; ++q) {
    // Keeps the eight-byte compare before the declaration's '>', so an "encoding" later in the
    // document is not picked up.
    if (declarationEnd - q < 8) return false;
    if (memcmp(q, "encoding", 8) == 0) break;
  }
  q += 8;
  while (q < end && *q <= 0x20) ++q;
  if (q == end || *q != '=') return false;
  ++q;
  while (q < end && *q <= 0x20) ++q;
  if (q == end || (*q != '"' && *q != '\'')) return false;
  unsigned char quote = *q++;
  const unsigned char* labelEnd = static_cast<const unsigned char*>(memchr(q, quote, static_cast<size_t>(end - q)));
  if (labelEnd == nullptr) return false;
  // encodingForLabel would trim white space at the ends, so a label such as " utf-8" has to be
  // refused here.
  for (const unsigned char* c = q; c < labelEnd; ++c)
    if (*c <= 0x20) return false;
  if (!labelEncoding(q, static_cast<size_t>(labelEnd - q), encoding)) return false;
  if (*encoding == Encoding::Utf16Be || *encoding == Encoding::Utf16Le) *encoding = Encoding::Utf8;
  return true;
}

}  // namespace

bool encodingFromMetaContent(const char* s, const char* end, Encoding* encoding) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  const unsigned char* e = reinterpret_cast<const unsigned char*>(end);
  for (;;) {
    while (p < e && !startsWithNoCase(p, e, "charset")) ++p;
    if (p == e) return false;
    p += 7;
    while (p < e && isSpace(*p)) ++p;
    // In "charset x; charset=utf-8" the first match has no '=', and the second one gives the
    // label.
    if (p == e || *p != '=') continue;  // looked for again from the byte after "charset"
    ++p;
    while (p < e && isSpace(*p)) ++p;
    if (p == e) return false;
    if (*p == '"' || *p == '\'') {
      const unsigned char* close = static_cast<const unsigned char*>(memchr(p + 1, *p, static_cast<size_t>(e - p - 1)));
      // An opening quote without its partner gives no encoding, rather than the rest of the value.
      if (close == nullptr) return false;
      return labelEncoding(p + 1, static_cast<size_t>(close - p - 1), encoding);
    }
    // "text/html; charset=utf-8; a=b" ends the label at the second ';'. An empty label is refused
    // by encodingForLabel.
    const unsigned char* q = p;
    while (q < e && !isSpace(*q) && *q != ';') ++q;
    return labelEncoding(p, static_cast<size_t>(q - p), encoding);
  }
}

bool prescanEncoding(const char* bytes, size_t n, Encoding* encoding) {
  const unsigned char* start = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* end = start + (n < kPrescanBytes ? n : kPrescanBytes);
  // "<?x" in two-byte units without a byte order mark. The zero bytes themselves show the width,
  // so here UTF-16 is kept and not turned into UTF-8.
  if (end - start >= 6 && memcmp(start, "<\0?\0x\0", 6) == 0) {
    *encoding = Encoding::Utf16Le;
    return true;
  }
  if (end - start >= 6 && memcmp(start, "\0<\0?\0x", 6) == 0) {
    *encoding = Encoding::Utf16Be;
    return true;
  }
  const unsigned char* p = start;
  SniffedAttribute a;
  while (p < end) {
    // Must come before the general "<!" case below, which would end a comment at its first '>'.
    if (startsWithNoCase(p, end, "<!--")) {
      // The first '>' after the '<' with two '-' before it, which may be those of "<!--".
      const unsigned char* q = p + 3;
      while (q < end && !(*q == '>' && q[-1] == '-' && q[-2] == '-')) ++q;
      if (q == end) break;
      p = q;
    } else if (startsWithNoCase(p, end, "<meta") && end - p > 5 && (isSpace(p[5]) || p[5] == '/')) {
      // Leaves p on the space or slash after "<meta", which getAttribute skips. "<metadata" goes
      // to the general tag case instead.
      p += 5;
      bool outOfBytes = false;
      if (prescanMeta(&p, end, &outOfBytes, encoding)) return true;
      if (outOfBytes) break;
    } else if (*p == '<' && ((end - p > 1 && isLetter(p[1])) || (end - p > 2 && p[1] == '/' && isLetter(p[2])))) {
      while (p < end && !isSpace(*p) && *p != '>') ++p;
      if (p == end) break;
      // The attributes are read and dropped so that a '>' or "<meta" inside a quoted value is not
      // taken for markup.
      Got got;
      while ((got = getAttribute(&p, end, &a)) == Got::Attribute) {
      }
      if (got == Got::OutOfBytes) break;
    } else if (end - p > 1 && *p == '<' && (p[1] == '!' || p[1] == '/' || p[1] == '?')) {
      const unsigned char* q = static_cast<const unsigned char*>(memchr(p + 1, '>', static_cast<size_t>(end - p - 1)));
      if (q == nullptr) break;
      p = q;
    }
    // Steps over the '>' the cases above stopped at, or over one byte of plain text.
    ++p;  // next byte
  }
  return xmlEncoding(start, end, encoding);
}

SniffedEncoding sniffEncoding(const char* bytes, size_t n, const char* charset, size_t charsetLength) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
  // The length is tested before the bytes are read, so short or empty input falls through. A mark
  // outranks the transport label.
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return {Encoding::Utf8, EncodingSource::ByteOrderMark, 3};
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return {Encoding::Utf16Be, EncodingSource::ByteOrderMark, 2};
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return {Encoding::Utf16Le, EncodingSource::ByteOrderMark, 2};
  Encoding encoding;
  if (charset != nullptr && encodingForLabel(charset, charsetLength, &encoding))
    return {encoding, EncodingSource::Transport, 0};
  if (prescanEncoding(bytes, n, &encoding)) return {encoding, EncodingSource::Prescan, 0};
  return {Encoding::Windows1252, EncodingSource::Default, 0};
}
