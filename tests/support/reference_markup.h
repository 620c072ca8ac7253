// The scanning rules written out plainly, one step after the other, with no regard for
// speed: what the fast scanner and the built program are compared against.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/recorded_tag.h"

// Every complete tag of the document, in order.
std::vector<RecordedTag> referenceScan(const char* document, size_t length);

// The same over an exact-size copy of the document, so that a read past its end shows.
std::vector<RecordedTag> referenceScan(const std::string& document);

// Where the search goes on after the "<!--" whose text starts at start: right after the first
// "-->", or nullptr when the comment never ends.
const char* referenceSkipComment(const char* start, const char* end);

// Where the search goes on after the "<!" whose "!" is at bang; bang + 1 when the declaration fails.
const char* referenceSkipDeclaration(const char* bang, const char* end);

// The reference at s[*i] == '&': its character, with *i past it; or -1 with *i unchanged.
int referenceCharRef(const char* s, size_t length, size_t* i);

// The slice with its references replaced.
std::string referenceDecode(const char* s, size_t length);
