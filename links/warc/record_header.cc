/*
 * Reads a WARC 1.x record header in place and finds where one begins in a run of bytes. The reader
 * goes line by line and fills the header with pointers into the caller's bytes, so those bytes
 * must stay put while the header is in use. The search runs the reader on a version found at a
 * line start, so a page that merely quotes one is passed over. No state is kept between calls:
 * after an incomplete reading, the header is read again from its start with more bytes.
 */
#include "links/warc/record_header.h"

#include <algorithm>
#include <cstring>

#include "links/common/ascii_case.h"

namespace {

constexpr char kVersion[] = "WARC/1.";
constexpr size_t kVersionLength = sizeof kVersion - 1;

bool tokenByte(unsigned char c) { return c > 0x20 && c < 0x7F && c != ':'; }

// The value of a field, less the spaces and tabs around it.
void trim(const char** p, size_t* n) {
  while (*n && ((*p)[0] == ' ' || (*p)[0] == '\t')) ++*p, --*n;
  while (*n && ((*p)[*n - 1] == ' ' || (*p)[*n - 1] == '\t')) --*n;
}

}  // namespace

HeaderReading readRecordHeader(const char* p, const char* end, RecordHeader* header, size_t* length) {
  const char* const start = p;
  const size_t available = static_cast<size_t>(end - p);
  // Once the largest allowed header is in view, more bytes cannot help, so every cut-off below
  // turns from incomplete to invalid.
  const bool mayGrow = available < kMaxRecordHeader;
  if (available < kVersionLength) {
    return std::memcmp(p, kVersion, available) == 0 ? HeaderIncomplete : HeaderInvalid;
  }
  if (std::memcmp(p, kVersion, kVersionLength) != 0) return HeaderInvalid;
  // The version's minor number, then the line's end.
  const char* q = p + kVersionLength;
  const char* digits = q;
  while (q < end && q - digits < 4 && *q >= '0' && *q <= '9') ++q;
  if (q == end) return mayGrow ? HeaderIncomplete : HeaderInvalid;
  if (q == digits || *q != '\r') return HeaderInvalid;
  *header = RecordHeader{};
  bool haveLength = false;
  // Each round starts with this at a CR, so the LF check at the top of the loop covers every line,
  // skipped ones too.
  const char* line = q;  // at the CR that ends the line before
  for (;;) {
    if (end - line < 2) return mayGrow ? HeaderIncomplete : HeaderInvalid;
    if (line[1] != '\n') return HeaderInvalid;
    line += 2;
    const char* const lineEnd = static_cast<const char*>(std::memchr(line, '\r', static_cast<size_t>(end - line)));
    if (!lineEnd || lineEnd - start >= static_cast<ptrdiff_t>(kMaxRecordHeader)) {
      return mayGrow && !lineEnd ? HeaderIncomplete : HeaderInvalid;
    }
    if (lineEnd == line) {
      if (end - lineEnd < 2) return mayGrow ? HeaderIncomplete : HeaderInvalid;
      // Content-Length is the one field required; without it the record's end is unknown.
      if (lineEnd[1] != '\n' || !haveLength) return HeaderInvalid;
      *length = static_cast<size_t>(lineEnd + 2 - start);
      return HeaderRead;
    }
    // A line that begins with a space or tab goes on with the field before: none this reader needs.
    if (line[0] == ' ' || line[0] == '\t') {
      line = lineEnd;
      continue;
    }
    const char* name = line;
    while (name < lineEnd && tokenByte(static_cast<unsigned char>(*name))) ++name;
    if (name == line || name == lineEnd || *name != ':') return HeaderInvalid;
    const size_t nameLength = static_cast<size_t>(name - line);
    const char* value = name + 1;
    size_t valueLength = static_cast<size_t>(lineEnd - value);
    trim(&value, &valueLength);
    if (spanEqualsNoCase(line, nameLength, "content-length")) {
      // Eighteen digits stay below 10^18, so the sum cannot overflow 64 bits. Leading zeros count
      // towards the limit.
      if (valueLength == 0 || valueLength > 18) return HeaderInvalid;
      uint64_t n = 0;
      for (size_t i = 0; i < valueLength; ++i) {
        if (value[i] < '0' || value[i] > '9') return HeaderInvalid;
        n = n * 10 + static_cast<uint64_t>(value[i] - '0');
      }
      // A repeated field overwrites the earlier one: the last wins.
      header->contentLength = n;
      haveLength = true;
    } else if (spanEqualsNoCase(line, nameLength, "warc-type")) {
      header->type = spanEqualsNoCase(value, valueLength, "response")   ? ResponseRecord
                     : spanEqualsNoCase(value, valueLength, "resource") ? ResourceRecord
                                                                        : OtherRecord;
    } else if (spanEqualsNoCase(line, nameLength, "warc-target-uri")) {
      if (valueLength >= 2 && value[0] == '<' && value[valueLength - 1] == '>') {
        ++value;
        valueLength -= 2;
        trim(&value, &valueLength);
      }
      header->targetUri = value;
      header->targetUriLength = valueLength;
    } else if (spanEqualsNoCase(line, nameLength, "content-type")) {
      header->contentType = value;
      header->contentTypeLength = valueLength;
    } else if (spanEqualsNoCase(line, nameLength, "warc-truncated")) {
      header->truncated = value;
      header->truncatedLength = valueLength;
    } else if (spanEqualsNoCase(line, nameLength, "warc-date")) {
      header->date = value;
      header->dateLength = valueLength;
    } else if (spanEqualsNoCase(line, nameLength, "warc-record-id")) {
      header->recordId = value;
      header->recordIdLength = valueLength;
    }
    line = lineEnd;
  }
}

const char* findRecordHeader(const char* from, const char* end, bool fromStartsLine) {
  for (const char* p = from; p < end;) {
    const char* hit = static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), kVersion, kVersionLength));
    if (!hit) {
      // A version cut by the end may yet begin a header.
      const size_t tail = std::min<size_t>(static_cast<size_t>(end - p), kVersionLength - 1);
      // Longest tail first: bytes ending in "\nWAR" return the "W", so the caller can keep those
      // three and add more.
      for (const char* t = end - tail; t < end; ++t) {
        if ((t == from ? fromStartsLine : t[-1] == '\n') &&
            std::memcmp(t, kVersion, static_cast<size_t>(end - t)) == 0) {
          return t;
        }
      }
      return nullptr;
    }
    // The byte before is looked at only past `from`, since nothing before it may be read.
    if (hit == from ? fromStartsLine : hit[-1] == '\n') {
      RecordHeader header;
      size_t length = 0;
      // An incomplete header counts as found, so the caller must read it again itself.
      if (readRecordHeader(hit, end, &header, &length) != HeaderInvalid) return hit;
    }
    // One byte on, not past the header: a rejected candidate may have a real header soon after it.
    p = hit + 1;
  }
  return nullptr;
}
