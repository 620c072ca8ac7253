// Strings of JSON Lines records (-j), written straight into the link output.
#pragma once

#include <cstddef>

// [bytes, bytes + n) as a JSON string, quotes included: always valid UTF-8 and valid JSON.
// Each ill-formed UTF-8 sequence becomes one U+FFFD for each maximal subpart, as the UTF-8
// decoders of the web count them; '"', '\\', controls and DEL are escaped.
void putJsonString(const char* bytes, size_t n);

// The same without the quotes: a piece of a string whose quotes the caller writes. A UTF-8
// sequence cut between two pieces counts as ill-formed in each.
void putJsonText(const char* bytes, size_t n);

// The length of the valid UTF-8 sequence at p, or 0 when [p, end) begins none (p < end,
// *p >= 0x80); then *errorLength is the maximal subpart that one U+FFFD replaces.
size_t utf8SequenceAt(const unsigned char* p, const unsigned char* end, size_t* errorLength);
