// A WARC record's header: the version line, its named fields and the empty line that ends it.
#pragma once

#include <cstddef>
#include <cstdint>

enum RecordType {
  OtherRecord,  // warcinfo, request, metadata, revisit, conversion, continuation and any other: skipped
  ResponseRecord,
  ResourceRecord,
};

// The fields a record's links depend on. The pointers are into the header's bytes; a field
// that is absent has a null pointer.
struct RecordHeader {
  RecordType type;
  uint64_t contentLength;
  const char* targetUri;  // without the angle brackets some writers put around it
  size_t targetUriLength;
  const char* contentType;
  size_t contentTypeLength;
  const char* truncated;  // WARC-Truncated's reason
  size_t truncatedLength;
  const char* date;  // WARC-Date
  size_t dateLength;
  const char* recordId;  // WARC-Record-ID, angle brackets and all
  size_t recordIdLength;
};

// Past this a header is taken for damage: no writer makes one so long.
inline constexpr size_t kMaxRecordHeader = size_t{1} << 20;

enum HeaderReading {
  HeaderRead,        // *header filled, *length the bytes up to and including the empty line
  HeaderInvalid,     // no record header begins here
  HeaderIncomplete,  // it may be one: more bytes are needed to tell
};

// The header that begins at p ("WARC/1."), within [p, end).
HeaderReading readRecordHeader(const char* p, const char* end, RecordHeader* header, size_t* length);

// The first line at or after `from` that begins a header which reads, or may once more bytes
// come; null when there is none. `from` counts as a line start when fromStartsLine is true.
const char* findRecordHeader(const char* from, const char* end, bool fromStartsLine);
