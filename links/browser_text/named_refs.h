// The named character references of the HTML Standard: a table generated from data
// (named_ref_table.py writes named_ref_table.cc) and the longest-match lookup the
// tokenizer's named character reference state makes.
#pragma once

#include <stddef.h>

// One row of the table: a name as the standard lists it (without the '&', with its ';'
// where it has one; 106 names are listed both with and without) and its text in UTF-8.
struct NamedRef {
  const char* name;
  unsigned char nameLength;  // at most kNamedRefMaxName
  unsigned char textLength;  // 1 to 6 bytes: one or two code points
  char text[7];              // UTF-8
};

// The table in byte order of the names, so that a name's prefixes come before it.
extern const NamedRef kNamedRefs[];
extern const size_t kNamedRefCount;  // 2231
constexpr size_t kNamedRefMaxName = 32;
// Where the names of each first letter begin in kNamedRefs: 'A'-'Z', then 'a'-'z', then the end.
extern const unsigned short kNamedRefLetterStart[53];

// The longest name of the table that the bytes at [p, end) begin with, p being the byte
// after '&'. Returns the row, or nullptr when no name matches. Reads nothing at or past
// end; a name cut by end does not match (the caller's span ends where the reference must).
const NamedRef* matchNamedRef(const char* p, const char* end);

// The same by a plain walk over the whole table: what matchNamedRef is checked against.
const NamedRef* matchNamedRefPlain(const char* p, const char* end);
