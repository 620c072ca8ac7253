// The sliding window a document is scanned through, and the scanner that reads it: what a
// file read in blocks and a record decoded in pieces share.
#pragma once

#include <cstddef>

#include "links/browser/browser_scan.h"
#include "links/browser_text/encoding.h"
#include "links/markup/markup.h"
#include "links/output/line_count.h"
#include "links/scan/scan_file.h"

inline constexpr size_t kBlock = size_t{1} << 20;

// The bytes from the first one the scan may still come back to, then what has been read since.
struct Window {
  char* bytes;
  size_t capacity;
  size_t length;
};

// The scanner a document is read with: the default one, or under -b the browser's tokenizer.
struct ActiveScan {
  bool browser;
  MarkupScan markup;
  BrowserScan tokenizer;
};

void beginScan(ActiveScan* active, const char* window, const DocumentScan& scan);

// The document's queries in its encoding, as a browser writes them.
void useEncodingForQueries(const DocumentScan& scan, Encoding encoding);
const char* scanSome(ActiveScan* active, const DocumentScan& scan, const char* end, bool final);
void endScan(ActiveScan* active);

// Room for `needed` bytes, and for `most` at most; the scan's positions move with the kept bytes.
void reserveWindow(Window* window, size_t needed, size_t most, ActiveScan* active, bool begun, LineCount* lines);

// Drops the bytes before keep, the first one the scan may still come back to; the scan's
// positions and the line count move with the bytes kept.
void slideWindow(Window* window, const char* keep, ActiveScan* active, LineCount* lines);
