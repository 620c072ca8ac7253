#include "links/warc/http_message.h"

#include <cstring>

#include "links/common/ascii_case.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// One response from p: false when its header does not end within [p, end).
bool readOne(const char* p, const char* end, HttpResponse* response) {
  *response = HttpResponse{};
  if (end - p < 12 || std::memcmp(p, "HTTP/", 5) != 0) return false;
  const char* q = p + 5;
  while (q < end && *q != ' ' && *q != '\n') ++q;
  while (q < end && *q == ' ') ++q;
  if (end - q < 3) return false;
  int status = 0;
  for (int i = 0; i < 3; ++i, ++q) {
    if (*q < '0' || *q > '9') return false;
    status = status * 10 + (*q - '0');
  }
  response->status = status;
  // Lines end with a line feed, and a carriage return before it is dropped, as browsers read them.
  const char* line = static_cast<const char*>(std::memchr(q, '\n', static_cast<size_t>(end - q)));
  while (line) {
    ++line;
    const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
    if (!lineEnd) return false;
    const char* const next = lineEnd;
    if (lineEnd > line && lineEnd[-1] == '\r') --lineEnd;
    if (lineEnd == line) {
      response->body = next + 1;
      response->bodyLength = static_cast<size_t>(end - response->body);
      return true;
    }
    const char* colon = static_cast<const char*>(std::memchr(line, ':', static_cast<size_t>(lineEnd - line)));
    if (colon && !blank(line[0])) {
      const char* value = colon + 1;
      const char* valueEnd = lineEnd;
      while (value < valueEnd && blank(*value)) ++value;
      while (valueEnd > value && blank(valueEnd[-1])) --valueEnd;
      const HttpField field{value, static_cast<size_t>(valueEnd - value)};
      const size_t nameLength = static_cast<size_t>(colon - line);
      if (spanEqualsNoCase(line, nameLength, "content-type")) {
        response->contentType = field;
      } else if (spanEqualsNoCase(line, nameLength, "location")) {
        if (!response->location.value) response->location = field;
      } else if (spanEqualsNoCase(line, nameLength, "transfer-encoding")) {
        response->transferEncoding = field;
      } else if (spanEqualsNoCase(line, nameLength, "content-encoding")) {
        response->contentEncoding = field;
      }
    }
    line = next;
  }
  return false;
}

}  // namespace

bool readHttpResponse(const char* block, size_t n, HttpResponse* response) {
  const char* p = block;
  const char* const end = block + n;
  for (;;) {
    if (!readOne(p, end, response)) return false;
    // 101 switches protocols: nothing follows that is a page.
    if (response->status < 100 || response->status >= 200 || response->status == 101) return true;
    p = response->body;
  }
}

bool lastTokenIs(const HttpField& field, const char* lowerWord) {
  if (!field.value) return false;
  const char* end = field.value + field.length;
  const char* start = end;
  while (start > field.value && start[-1] != ',') --start;
  while (start < end && blank(*start)) ++start;
  return spanEqualsNoCase(start, static_cast<size_t>(end - start), lowerWord);
}
