#include "links/warc/chunked_body.h"

#include <cstdint>
#include <cstring>

#include "links/common/hex_digit.h"

bool joinChunks(const char* body, size_t n, LinkText* out) {
  out->length = 0;
  reserveLinkText(out, 0);
  const char* p = body;
  const char* const end = body + n;
  for (;;) {
    uint64_t size = 0;
    const char* digits = p;
    for (; p < end && hexDigitValue(*p) >= 0; ++p) {
      if (size >> 59) return false;
      size = size * 16 + static_cast<uint64_t>(hexDigitValue(*p));
    }
    if (p == digits) return false;
    // Chunk extensions and spaces run to the line's end.
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!lineEnd) return false;
    p = lineEnd + 1;
    if (size == 0) return true;
    const size_t available = static_cast<size_t>(end - p);
    const size_t taken = size < available ? static_cast<size_t>(size) : available;
    char* to = reserveLinkText(out, out->length + taken);
    std::memcpy(to + out->length, p, taken);
    out->length += taken;
    if (taken < size) return false;
    p += taken;
    // The line end after the data.
    if (p < end && *p == '\r') ++p;
    if (p == end || *p != '\n') return false;
    ++p;
  }
}
