// The decoder's scans of UTF-8 text: how far it is plain ASCII, how far it is valid.
#pragma once

#include <stddef.h>

// The length of the run of ASCII bytes (below 0x80) that [p, p + n) begins with.
// Sixteen bytes at a time (SSE2) where the CPU has it.
size_t asciiRunLength(const unsigned char* p, size_t n);
// One byte at a time: what asciiRunLength is checked against.
size_t asciiRunLengthPlain(const unsigned char* p, size_t n);

// The length of the longest prefix of [p, p + n) made of whole, valid UTF-8 sequences
// (shortest forms, no surrogates, nothing past U+10FFFF).
size_t validUtf8Length(const unsigned char* p, size_t n);

// The length of the maximal subpart of an ill-formed sequence at p (n > 0, the byte at
// p starting no valid sequence): what one U+FFFD replaces, as the UTF-8 decoder counts.
// Returns 0 when [p, p + n) is the start of a valid sequence that n cuts short.
size_t utf8ErrorLength(const unsigned char* p, size_t n);
