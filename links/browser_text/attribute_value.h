// An attribute value as the tokenizer's attribute value states leave it: character
// references decoded as the character reference states do for an attribute, U+0000
// replaced by U+FFFD, and CR LF or a lone CR read as LF as the input stream's
// preprocessing does. The value is the span between the quotes (or the unquoted run)
// as it stands in the document, already UTF-8.
#pragma once

#include <stddef.h>

// Room decodeAttributeValue may need for n bytes: a NUL byte becomes three.
constexpr size_t attributeValueBound(size_t n) { return 3 * n; }

// Whether the value has anything decodeAttributeValue would change ('&', NUL or CR):
// when not, the span itself is the value and no copy is needed.
bool attributeValueNeedsDecoding(const char* p, const char* end);

// Decodes [p, end) into out, which has room for attributeValueBound(end - p) bytes;
// returns the bytes written. Reads nothing at or past end. Numeric references follow the
// standard's numeric character reference end state: 0, surrogates and values past
// U+10FFFF give U+FFFD, 0x80-0x9F the windows-1252 characters of its table, other
// controls and noncharacters stay. A named reference whose match does not end in ';'
// and is followed by '=' or an ASCII letter or digit stays as it is written.
size_t decodeAttributeValue(const char* p, const char* end, char* out);
