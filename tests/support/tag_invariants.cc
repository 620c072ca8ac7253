#include "tests/support/tag_invariants.h"

#include <cstring>

// Names the failed condition in the result, as a failed assertion would.
#define TAG_HOLDS(condition) \
  if (!(condition)) return #condition

namespace {

bool isNameByte(unsigned char c) { return c >= 0x21 && c <= 0x7E && c != '/' && c != '=' && c != '>'; }
bool isSpaceByte(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == ' '; }

const char* brokenName(const char* name) {
  TAG_HOLDS(*name != '\0');
  for (const char* c = name; *c; ++c) {
    TAG_HOLDS(isNameByte(static_cast<unsigned char>(*c)));
    TAG_HOLDS(!(*c >= 'A' && *c <= 'Z'));
  }
  return nullptr;
}

// The copy is the written name with A to Z lowered, nothing else changed.
bool isLoweredCopy(const char* copy, const char* written, size_t length) {
  if (std::strlen(copy) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    const char w = written[i] >= 'A' && written[i] <= 'Z' ? static_cast<char>(written[i] - 'A' + 'a') : written[i];
    if (copy[i] != w) return false;
  }
  return true;
}

const char* skipSpace(const char* p, const char* end) {
  while (p < end && isSpaceByte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

}  // namespace

const char* brokenTagInvariant(const MarkupTag* tag, const char* document, size_t length) {
  // The attributes are checked as a handler that reads them sees them.
  copyAttributes(tag);
  const char* const documentEnd = document + length;
  TAG_HOLDS(tag->isEndTag == 0 || tag->isEndTag == 1);
  TAG_HOLDS(tag->tagStart >= document && tag->tagStart < tag->tagEnd && tag->tagEnd <= documentEnd);
  TAG_HOLDS(*tag->tagStart == '<' && tag->tagEnd[-1] == '>');
  const char* const close = tag->tagEnd - 1;
  if (const char* broken = brokenName(tag->name)) return broken;
  TAG_HOLDS(tag->attributeCount >= 0);
  TAG_HOLDS(tag->isEndTag == 0 || tag->attributeCount == 0);
  TAG_HOLDS(tag->isEndTag == 0 || tag->tagStart[1] == '/');

  const char* const written = tag->tagStart + 1 + tag->isEndTag;
  const size_t nameLength = std::strlen(tag->name);
  TAG_HOLDS(written + nameLength <= close);
  TAG_HOLDS(isLoweredCopy(tag->name, written, nameLength));
  TAG_HOLDS(!isNameByte(static_cast<unsigned char>(written[nameLength])));

  // The arena's strings lie back to back from offset 0: the name, then each attribute's name and value.
  size_t nextOffset = nameLength + 1;
  // Walks the tag as written: each attribute follows the previous one after nothing but whitespace.
  const char* at = written + nameLength;
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    // A value may hold NULs of its own, so only a lower bound on where a later name starts.
    TAG_HOLDS(i == 0 ? a.nameOffset == nextOffset : a.nameOffset >= nextOffset);
    TAG_HOLDS(a.name == tag->name + a.nameOffset);
    TAG_HOLDS(a.value == tag->name + a.valueOffset);
    TAG_HOLDS(a.valueOffset == a.nameOffset + std::strlen(a.name) + 1);
    const size_t valueLength = std::strlen(a.value);
    nextOffset = a.valueOffset + valueLength + 1;

    TAG_HOLDS(a.rawName >= at && a.rawNameLength > 0 && a.rawName + a.rawNameLength <= close);
    TAG_HOLDS(skipSpace(at, a.rawName) == a.rawName);
    if (const char* broken = brokenName(a.name)) return broken;
    TAG_HOLDS(isLoweredCopy(a.name, a.rawName, a.rawNameLength));
    TAG_HOLDS(a.rawValueLength > 0 && a.rawValue >= a.rawName && a.rawValue + a.rawValueLength <= close);
    if (a.rawValue == a.rawName) {
      TAG_HOLDS(static_cast<size_t>(a.rawValueLength) == a.rawNameLength);
      TAG_HOLDS(std::strcmp(a.value, a.name) == 0);
    } else {
      const char* const equals = skipSpace(a.rawName + a.rawNameLength, a.rawValue);
      TAG_HOLDS(*equals == '=' && skipSpace(equals + 1, a.rawValue) == a.rawValue);
      const char first = *a.rawValue;
      if (first == '"' || first == '\'') {
        TAG_HOLDS(a.rawValueLength >= 2 && a.rawValue[a.rawValueLength - 1] == first);
        TAG_HOLDS(!std::memchr(a.rawValue + 1, first, static_cast<size_t>(a.rawValueLength - 2)));
        TAG_HOLDS(valueLength <= static_cast<size_t>(a.rawValueLength - 2));
      } else {
        for (ptrdiff_t k = 0; k < a.rawValueLength; ++k)
          TAG_HOLDS(!isSpaceByte(static_cast<unsigned char>(a.rawValue[k])) && a.rawValue[k] != '>');
        TAG_HOLDS(valueLength <= static_cast<size_t>(a.rawValueLength));
      }
    }
    at = a.rawValue + a.rawValueLength;
  }
  at = skipSpace(at, close);
  if (*at == '/' && tag->isEndTag == 0) at = skipSpace(at + 1, close);
  TAG_HOLDS(at == close);
  return nullptr;
}
