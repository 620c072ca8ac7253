#include "scan_file.h"

#include <poll.h>
#include <unistd.h>

#include <apr_portable.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "markup/markup.h"
#include "markup/out_of_memory.h"
#include "report_links.h"

namespace {

constexpr size_t kBlock = size_t{1} << 20;

// The bytes from the first one the scan may still come back to, then what has been read since.
struct Window {
  char* bytes;
  size_t capacity;
  size_t length;
};

}  // namespace

apr_status_t readAvailable(int fd, char* to, size_t n, size_t* got) {
  for (;;) {
    const ssize_t r = read(fd, to, n);
    if (r >= 0) {
      *got = static_cast<size_t>(r);
      return APR_SUCCESS;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd, POLLIN, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return APR_FROM_OS_ERROR(errno);
    } else if (errno != EINTR) {
      return APR_FROM_OS_ERROR(errno);
    }
  }
}

namespace {

// Line numbers survive the window's moves: every line end before `from` is counted
// before the bytes go, and the count's position moves with them to `to`.
void moveLines(ExtractContext* context, const char* from, const char* to) {
  if (!(context->options & LabelRecords)) return;
  lineAt(&context->lines, from);
  context->lines.countedTo = to + (context->lines.countedTo - from);
}

// Room for `needed` bytes, and for `most` at most; the scan's positions move with the kept bytes.
void reserveWindow(Window* window, size_t needed, size_t most, MarkupScan* scan, bool begun, ExtractContext* context) {
  if (window->capacity >= needed) return;
  const size_t capacity = std::max(needed, std::min(window->capacity * 2, most));
  char* grown = static_cast<char*>(std::malloc(capacity));
  if (!grown) exitOutOfMemory();
  if (window->length) std::memcpy(grown, window->bytes, window->length);
  if (begun) {
    moveMarkupScan(scan, window->bytes, grown);
    moveLines(context, window->bytes, grown);
  }
  std::free(window->bytes);
  window->bytes = grown;
  window->capacity = capacity;
}

}  // namespace

apr_status_t scanFile(apr_file_t* file, ExtractContext* context) {
  apr_os_file_t fd = -1;
  apr_status_t status = apr_os_file_get(&fd, file);
  if (status != APR_SUCCESS) return status;
  // The size a regular file reports keeps a small page's window small; pipes report none.
  apr_finfo_t info;
  bool sized = apr_file_info_get(&info, APR_FINFO_SIZE, file) == APR_SUCCESS && info.size > 0;
  const size_t size = sized ? static_cast<size_t>(info.size) : 0;
  size_t readSoFar = 0;

  Window window{nullptr, 0, 0};
  MarkupScan scan;
  bool begun = false;
  bool atEnd = false;
  while (!atEnd) {
    // A file that has grown past the size it reported is read on as a pipe is, by doubling.
    if (sized && readSoFar > size) sized = false;
    // A construct the window cut is read again from its start: read until the bytes
    // pending have at least doubled, so that a long one costs a bounded number of readings.
    size_t want = std::max(kBlock, window.length);
    // The rest of a file of known size and one byte more, so that the read which finds its end needs no room of its
    // own.
    const size_t rest = size > readSoFar ? size - readSoFar : 0;
    if (sized && want >= rest) want = rest + 1;
    // A file of known size needs no room past its end; a pipe may go on, so the window doubles.
    reserveWindow(&window, window.length + want, sized ? window.length + rest + 1 : SIZE_MAX, &scan, begun, context);
    if (!begun) {
      beginMarkupScan(&scan, window.bytes, context->scanOptions);
      if (context->options & LabelRecords) startLineCount(&context->lines, window.bytes);
      begun = true;
    }
    for (size_t got = 0; got < want;) {
      size_t n = 0;
      status = readAvailable(fd, window.bytes + window.length, want - got, &n);
      if (status != APR_SUCCESS) break;
      if (n == 0) {
        atEnd = true;
        break;
      }
      window.length += n;
      got += n;
      readSoFar += n;
    }
    if (status != APR_SUCCESS) break;
    const char* const keep = scanWindow(&scan, context, window.bytes + window.length, atEnd);
    if (atEnd) break;
    const size_t kept = static_cast<size_t>(window.bytes + window.length - keep);
    moveLines(context, keep, window.bytes);
    std::memmove(window.bytes, keep, kept);
    moveMarkupScan(&scan, keep, window.bytes);
    window.length = kept;
  }
  if (begun) endMarkupScan(&scan);
  std::free(window.bytes);
  return status;
}

void scanDocumentBuffer(ExtractContext* context, const char* bytes, size_t n) {
  if (context->options & LabelRecords) startLineCount(&context->lines, bytes);
  scanMarkupWithOptions(context, bytes, n, context->scanOptions);
}
