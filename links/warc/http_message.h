// The HTTP response a response record holds: its status line, the header fields that say
// how to read the body, and where the body begins.
#pragma once

#include <cstddef>

struct HttpField {
  const char* value;  // null when the field is absent
  size_t length;
};

struct HttpResponse {
  int status;
  HttpField contentType;       // the last one, as a browser takes it
  HttpField location;          // the first one
  HttpField transferEncoding;  // the last one
  HttpField contentEncoding;   // the last one
  const char* body;
  size_t bodyLength;
};

// False when [block, block + n) holds no status line and header fields ended by an empty
// line. Informational (1xx) responses before the final one are passed over.
bool readHttpResponse(const char* block, size_t n, HttpResponse* response);

// The statuses a browser follows a Location for; a 304 or 300 with one is shown as it is.
inline bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The last of a field's comma-separated tokens is `lowerWord`, ignoring case.
bool lastTokenIs(const HttpField& field, const char* lowerWord);
