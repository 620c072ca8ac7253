#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "markup/markup.h"
#include "reference_markup.h"

// In place of qvlinks' context: the window, to hold every position against, and the tags seen.
struct ExtractContext {
  const char* document;  // where the document's byte at `offset` lies: the window
  size_t offset;
  size_t length;         // the bytes from `offset` that the window holds
  std::vector<ReferenceTag>* seen;
};

namespace {

bool isNameByte(unsigned char c) { return c >= 0x21 && c <= 0x7E && c != '/' && c != '=' && c != '>'; }
bool isSpaceByte(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == ' '; }

void checkName(const char* name) {
  FUZZ_CHECK(*name != '\0');
  for (const char* c = name; *c; ++c) {
    FUZZ_CHECK(isNameByte(static_cast<unsigned char>(*c)));
    FUZZ_CHECK(!(*c >= 'A' && *c <= 'Z'));
  }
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

// The records are valid only during this call, so everything they point at is checked here.
void reportLinks(const MarkupTag* tag, ExtractContext* context) {
  const char* const document = context->document;
  const char* const documentEnd = document + context->length;
  FUZZ_CHECK(tag->isEndTag == 0 || tag->isEndTag == 1);
  FUZZ_CHECK(tag->tagStart >= document && tag->tagStart < tag->tagEnd && tag->tagEnd <= documentEnd);
  FUZZ_CHECK(*tag->tagStart == '<' && tag->tagEnd[-1] == '>');
  const char* const close = tag->tagEnd - 1;
  checkName(tag->name);
  FUZZ_CHECK(tag->attributeCount >= 0);
  FUZZ_CHECK(tag->isEndTag == 0 || tag->attributeCount == 0);
  FUZZ_CHECK(tag->isEndTag == 0 || tag->tagStart[1] == '/');

  const char* const written = tag->tagStart + 1 + tag->isEndTag;
  const size_t nameLength = std::strlen(tag->name);
  FUZZ_CHECK(written + nameLength <= close);
  FUZZ_CHECK(isLoweredCopy(tag->name, written, nameLength));
  FUZZ_CHECK(!isNameByte(static_cast<unsigned char>(written[nameLength])));

  const size_t offset = context->offset;
  ReferenceTag seen{tag->name, tag->isEndTag != 0, offset + static_cast<size_t>(tag->tagStart - document),
                    offset + static_cast<size_t>(tag->tagEnd - document), {}};
  // Walks the tag as written: each attribute follows the previous one after nothing but whitespace.
  const char* at = written + nameLength;
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    FUZZ_CHECK(a.rawName >= at && a.rawNameLength > 0 && a.rawName + a.rawNameLength <= close);
    FUZZ_CHECK(skipSpace(at, a.rawName) == a.rawName);
    checkName(a.name);
    FUZZ_CHECK(isLoweredCopy(a.name, a.rawName, a.rawNameLength));
    FUZZ_CHECK(a.rawValueLength > 0 && a.rawValue >= a.rawName && a.rawValue + a.rawValueLength <= close);
    const size_t valueLength = std::strlen(a.value);
    if (a.rawValue == a.rawName) {
      FUZZ_CHECK(static_cast<size_t>(a.rawValueLength) == a.rawNameLength);
      FUZZ_CHECK(std::strcmp(a.value, a.name) == 0);
    } else {
      const char* const equals = skipSpace(a.rawName + a.rawNameLength, a.rawValue);
      FUZZ_CHECK(*equals == '=' && skipSpace(equals + 1, a.rawValue) == a.rawValue);
      const char first = *a.rawValue;
      if (first == '"' || first == '\'') {
        FUZZ_CHECK(a.rawValueLength >= 2 && a.rawValue[a.rawValueLength - 1] == first);
        FUZZ_CHECK(!std::memchr(a.rawValue + 1, first, static_cast<size_t>(a.rawValueLength - 2)));
        FUZZ_CHECK(valueLength <= static_cast<size_t>(a.rawValueLength - 2));
      } else {
        for (ptrdiff_t k = 0; k < a.rawValueLength; ++k)
          FUZZ_CHECK(!isSpaceByte(static_cast<unsigned char>(a.rawValue[k])) && a.rawValue[k] != '>');
        FUZZ_CHECK(valueLength <= static_cast<size_t>(a.rawValueLength));
      }
    }
    at = a.rawValue + a.rawValueLength;
    seen.attributes.push_back(ReferenceAttribute{a.name, a.value, offset + static_cast<size_t>(a.rawName - document),
                                                 a.rawNameLength, offset + static_cast<size_t>(a.rawValue - document),
                                                 static_cast<size_t>(a.rawValueLength)});
  }
  at = skipSpace(at, close);
  if (*at == '/' && tag->isEndTag == 0) at = skipSpace(at + 1, close);
  FUZZ_CHECK(at == close);
  context->seen->push_back(std::move(seen));
}

namespace {

// The scan fed through a window that ends at each of `ends` in turn and keeps only what the
// scan asks for, each window an exact-size copy so that a read of a dropped byte shows.
std::vector<ReferenceTag> scanInWindows(const char* document, size_t size, const std::vector<size_t>& ends) {
  std::vector<ReferenceTag> seen;
  size_t from = 0;
  size_t end = ends.empty() ? size : ends[0];
  std::vector<char> window(document, document + end);
  ExtractContext context{window.data(), 0, end, &seen};
  MarkupScan scan;
  beginMarkupScan(&scan, window.data());
  for (size_t i = 1;; ++i) {
    const bool final = end == size;
    const char* keep = scanWindow(&scan, &context, window.data() + (end - from), final);
    if (final) break;
    const size_t keepOffset = from + static_cast<size_t>(keep - window.data());
    FUZZ_CHECK(keepOffset <= end);
    const size_t next = i < ends.size() ? ends[i] : size;
    std::vector<char> moved(document + keepOffset, document + next);
    moveMarkupScan(&scan, keep, moved.data());
    window.swap(moved);
    from = keepOffset;
    end = next;
    context = ExtractContext{window.data(), from, end - from, &seen};
  }
  endMarkupScan(&scan);
  return seen;
}

bool sameTags(const std::vector<ReferenceTag>& seen, const std::vector<ReferenceTag>& expected) {
  if (seen.size() != expected.size()) return false;
  for (size_t t = 0; t < seen.size(); ++t) {
    const ReferenceTag& s = seen[t];
    const ReferenceTag& e = expected[t];
    if (s.name != e.name || s.isEndTag != e.isEndTag || s.tagStart != e.tagStart || s.tagEnd != e.tagEnd) return false;
    if (s.attributes.size() != e.attributes.size()) return false;
    for (size_t i = 0; i < s.attributes.size(); ++i) {
      const ReferenceAttribute& sa = s.attributes[i];
      const ReferenceAttribute& ea = e.attributes[i];
      if (sa.name != ea.name || sa.value != ea.value || sa.rawValue != ea.rawValue ||
          sa.rawValueLength != ea.rawValueLength) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

void checkScanner(const uint8_t* data, size_t size) {
  const char* const document = reinterpret_cast<const char*>(data);
  const std::string before(document, size);
  std::vector<ReferenceTag> seen;
  ExtractContext context{document, 0, size, &seen};
  scanMarkup(&context, document, size);
  FUZZ_CHECK(before.compare(0, size, document, size) == 0);

  const std::vector<ReferenceTag> expected = referenceScan(document, size);
  FUZZ_CHECK(seen.size() == expected.size());
  for (size_t t = 0; t < seen.size(); ++t) {
    const ReferenceTag& s = seen[t];
    const ReferenceTag& e = expected[t];
    FUZZ_CHECK(s.name == e.name && s.isEndTag == e.isEndTag);
    FUZZ_CHECK(s.tagStart == e.tagStart && s.tagEnd == e.tagEnd);
    FUZZ_CHECK(s.attributes.size() == e.attributes.size());
    for (size_t i = 0; i < s.attributes.size(); ++i) {
      const ReferenceAttribute& sa = s.attributes[i];
      const ReferenceAttribute& ea = e.attributes[i];
      FUZZ_CHECK(sa.name == ea.name);
      // Only what a reader of the C string sees: a NUL in the value ends it.
      FUZZ_CHECK(sa.value == ea.value.substr(0, ea.value.find('\0')));
      FUZZ_CHECK(sa.rawValue == ea.rawValue && sa.rawValueLength == ea.rawValueLength);
    }
  }

  // The same input streamed: window ends drawn from its own bytes, so each input has its cuts.
  uint64_t state = 0x9e3779b97f4a7c15u ^ size;
  for (size_t i = 0; i < size && i < 64; ++i) state = (state ^ data[i]) * 0x100000001b3u;
  for (int round = 0; round < 3 && size > 0; ++round) {
    std::vector<size_t> ends;
    const size_t cuts = 1 + (state >> 60) % 6;
    for (size_t c = 0; c < cuts; ++c) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      ends.push_back(static_cast<size_t>((state >> 33) % (size + 1)));
    }
    std::sort(ends.begin(), ends.end());
    FUZZ_CHECK(sameTags(scanInWindows(document, size, ends), seen));
  }
  // And one byte at a time, the shortest windows there are.
  if (size <= 512) {
    std::vector<size_t> ends;
    for (size_t e = 1; e < size; ++e) ends.push_back(e);
    FUZZ_CHECK(sameTags(scanInWindows(document, size, ends), seen));
  }
}
