// Plain copies of the tags a scan reports, comparable after the handler returns: what the
// production scanner hands its handler and what the reference scanner reads, in one type.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "links/markup/markup.h"
#include "tests/support/escape_bytes.h"

struct RecordedAttribute {
  std::string name;   // lower-cased
  std::string value;  // decoded, up to its first NUL, as every reader of the value sees it
  size_t rawValue;    // offset from the document's first byte
  ptrdiff_t rawValueLength;
};

struct RecordedTag {
  std::string name;
  int isEndTag;
  std::vector<RecordedAttribute> attributes;
  size_t tagStart;  // offsets from the document's first byte: the "<" and the byte after the ">"
  size_t tagEnd;
};

bool operator==(const RecordedAttribute& a, const RecordedAttribute& b);
bool operator==(const RecordedTag& a, const RecordedTag& b);
std::ostream& operator<<(std::ostream& out, const RecordedAttribute& a);
std::ostream& operator<<(std::ostream& out, const RecordedTag& t);

// Copies one handed-over tag; check it with brokenTagInvariant first.
RecordedTag recordTag(const MarkupTag* tag, const char* document);
