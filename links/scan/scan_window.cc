#include "links/scan/scan_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "links/browser_text/code_point_encoder.h"
#include "links/common/out_of_memory.h"
#include "links/report/link_reporter.h"

void beginScan(ActiveScan* active, const char* window, const DocumentScan& scan) {
  active->browser = (scan.scanOptions & ReadAsBrowser) != 0;
  if (active->browser) {
    beginBrowserScan(&active->tokenizer, window, 0);
  } else {
    beginMarkupScan(&active->markup, window, scan.scanOptions);
  }
  if (scan.lines && active->browser) startBrowserLineCount(scan.lines, window);
  if (scan.lines && !active->browser) startLineCount(scan.lines, window);
}

void useEncodingForQueries(const DocumentScan& scan, Encoding encoding) {
  setQueryEncoder(scan.reporter, encodesQueries(encoding) ? QueryEncoder{encodeCodePoint, static_cast<int>(encoding)}
                                                          : QueryEncoder{nullptr, 0});
}

const char* scanSome(ActiveScan* active, const DocumentScan& scan, const char* end, bool final) {
  return active->browser ? scanBrowserWindow(&active->tokenizer, scan.reporter, end, final)
                         : scanWindow(&active->markup, scan.reporter, end, final);
}

namespace {

void moveScan(ActiveScan* active, const char* from, const char* to) {
  if (active->browser) {
    moveBrowserScan(&active->tokenizer, from, to);
  } else {
    moveMarkupScan(&active->markup, from, to);
  }
}

}  // namespace

void endScan(ActiveScan* active) {
  if (active->browser) {
    endBrowserScan(&active->tokenizer);
  } else {
    endMarkupScan(&active->markup);
  }
}

namespace {

// Line numbers survive the window's moves: every line end before `from` is counted
// before the bytes go, and the count's position moves with them to `to`.
void moveLines(LineCount* lines, const char* from, const char* to) {
  if (!lines) return;
  lineAt(lines, from);
  lines->countedTo = to + (lines->countedTo - from);
}

}  // namespace

void reserveWindow(Window* window, size_t needed, size_t most, ActiveScan* active, bool begun, LineCount* lines) {
  if (window->capacity >= needed) return;
  const size_t capacity = std::max(needed, std::min(window->capacity * 2, most));
  char* grown = static_cast<char*>(std::malloc(capacity));
  if (!grown) exitOutOfMemory();
  if (window->length) std::memcpy(grown, window->bytes, window->length);
  if (begun) {
    moveScan(active, window->bytes, grown);
    moveLines(lines, window->bytes, grown);
  }
  std::free(window->bytes);
  window->bytes = grown;
  window->capacity = capacity;
}

void slideWindow(Window* window, const char* keep, ActiveScan* active, LineCount* lines) {
  const size_t kept = static_cast<size_t>(window->bytes + window->length - keep);
  moveLines(lines, keep, window->bytes);
  std::memmove(window->bytes, keep, kept);
  moveScan(active, keep, window->bytes);
  window->length = kept;
}
