// Strict reading: where the first byte that breaks the format stands.
#pragma once

#include <apr.h>

// In units of two digits and one white-space separator, `phase` the place of `text[0]`
// in its unit (0 and 1 the pair, 2 the separator): the offset of the first byte out of
// place, or `length` when there is none.
apr_size_t firstBadUnitByte(const unsigned char* text, apr_size_t length, int phase);

// In plain hex: the offset of the first byte that is neither a digit nor white space, or `length`.
apr_size_t firstBadPlainByte(const unsigned char* text, apr_size_t length);

// The same two, one byte at a time: what the fast paths are checked against.
apr_size_t firstBadUnitBytePlain(const unsigned char* text, apr_size_t length, int phase);
apr_size_t firstBadPlainBytePlain(const unsigned char* text, apr_size_t length);
