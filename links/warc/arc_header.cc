#include "links/warc/arc_header.h"

#include <strings.h>

#include <cstring>

namespace {

// Past this a URL line is taken for damage.
constexpr size_t kLongestLine = size_t{64} << 10;

bool schemeByte(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

bool allDigits(const char* p, size_t n) {
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
  }
  return true;
}

// The URL's scheme and colon, as far as [p, end) goes: false when they cannot begin it.
bool mayBeginUrl(const char* p, const char* end) {
  for (const char* q = p; q < end; ++q) {
    if (*q == ':') return q > p;
    if (!schemeByte(*q, q == p)) return false;
  }
  return true;
}

struct Field {
  const char* p;
  size_t n;
};

}  // namespace

HeaderReading readArcHeader(const char* p, const char* end, RecordHeader* header, size_t* length) {
  const size_t available = static_cast<size_t>(end - p);
  const char* const lineEnd =
      static_cast<const char*>(std::memchr(p, '\n', available < kLongestLine ? available : kLongestLine));
  if (!mayBeginUrl(p, lineEnd ? lineEnd : end)) return HeaderInvalid;
  if (!lineEnd) return available < kLongestLine ? HeaderIncomplete : HeaderInvalid;
  const char* stop = lineEnd;
  if (stop > p && stop[-1] == '\r') --stop;
  // The fields between single spaces; a URL may hold spaces of its own, so it is what the others leave.
  constexpr size_t kMost = 16;
  Field fields[kMost];
  size_t count = 0;
  for (const char* q = p; q <= stop && count < kMost;) {
    const char* space = static_cast<const char*>(std::memchr(q, ' ', static_cast<size_t>(stop - q)));
    const char* fieldEnd = space ? space : stop;
    fields[count++] = Field{q, static_cast<size_t>(fieldEnd - q)};
    if (!space) break;
    q = space + 1;
  }
  if (count < 5) return HeaderInvalid;
  // Version 2's line has ten fields; version 1's five, the URL's own spaces aside.
  const size_t after = count == 10 && allDigits(fields[4].p, fields[4].n) ? 9 : 4;
  const Field& lengthField = fields[count - 1];
  const Field& date = fields[count - after + 1];
  const Field& type = fields[count - after + 2];
  if (!allDigits(lengthField.p, lengthField.n) || lengthField.n > 18 || !allDigits(date.p, date.n) || type.n == 0) {
    return HeaderInvalid;
  }
  const Field& last = fields[count - after - 1];
  *header = RecordHeader{};
  header->targetUri = p;
  header->targetUriLength = static_cast<size_t>(last.p + last.n - p);
  const size_t startLength = sizeof kArcFileStart - 1;
  const bool fileRecord = header->targetUriLength >= startLength && strncasecmp(p, kArcFileStart, startLength) == 0;
  header->type = fileRecord ? OtherRecord : ResponseRecord;
  header->date = date.p;
  header->dateLength = date.n;
  uint64_t n = 0;
  for (size_t i = 0; i < lengthField.n; ++i) n = n * 10 + static_cast<uint64_t>(lengthField.p[i] - '0');
  header->contentLength = n;
  *length = static_cast<size_t>(lineEnd + 1 - p);
  return HeaderRead;
}

const char* findArcHeader(const char* from, const char* end, bool fromStartsLine) {
  const char* line = fromStartsLine ? from : nullptr;
  for (;;) {
    if (line) {
      RecordHeader header;
      size_t length = 0;
      if (line < end && readArcHeader(line, end, &header, &length) != HeaderInvalid) return line;
    }
    const char* const searchFrom = line ? line : from;
    if (searchFrom >= end) return nullptr;
    const char* const lf =
        static_cast<const char*>(std::memchr(searchFrom, '\n', static_cast<size_t>(end - searchFrom)));
    if (!lf || lf + 1 >= end) return nullptr;
    line = lf + 1;
  }
}
