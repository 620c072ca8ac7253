/*
 * Copies a reported tag into strings and offsets, and compares and prints such copies. recordTag
 * measures each pointer from document, which must be the start of the buffer the tag points into;
 * tags read from two copies of the same bytes then compare equal. Printing escapes names and
 * values, so a failed comparison shows every byte.
 */
#include "tests/support/recorded_tag.h"

bool operator==(const RecordedAttribute& a, const RecordedAttribute& b) {
  return a.name == b.name && a.value == b.value && a.rawValue == b.rawValue && a.rawValueLength == b.rawValueLength;
}

bool operator==(const RecordedTag& a, const RecordedTag& b) {
  return a.name == b.name && a.isEndTag == b.isEndTag && a.attributes == b.attributes && a.tagStart == b.tagStart &&
         a.tagEnd == b.tagEnd;
}

std::ostream& operator<<(std::ostream& out, const RecordedAttribute& a) {
  return out << '"' << escapeBytes(a.name) << "\"=\"" << escapeBytes(a.value) << "\"@" << a.rawValue << '+'
             << a.rawValueLength;
}

// The tag <a href="x"> at offset 0 prints as <a [0,12) "href"="x"@8+3>: the tag's range, then each
// value with its raw offset and length, quotes included.
std::ostream& operator<<(std::ostream& out, const RecordedTag& t) {
  out << (t.isEndTag ? "</" : "<") << escapeBytes(t.name) << " [" << t.tagStart << ',' << t.tagEnd << ')';
  for (const RecordedAttribute& a : t.attributes) out << ' ' << a;
  return out << '>';
}

RecordedTag recordTag(const MarkupTag* tag, const char* document) {
  copyAttributes(tag);
  RecordedTag r{tag->name, tag->isEndTag, {}, 0, 0};
  r.tagStart = static_cast<size_t>(tag->tagStart - document);
  r.tagEnd = static_cast<size_t>(tag->tagEnd - document);
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    r.attributes.push_back({a.name, a.value, static_cast<size_t>(a.rawValue - document), a.rawValueLength});
  }
  return r;
}
