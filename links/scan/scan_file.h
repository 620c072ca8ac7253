// A document read and scanned as it comes: the unit of work files and archive records share.
#pragma once

#include <apr_file_io.h>

#include <cstddef>

#include "links/output/line_count.h"
#include "links/report/document.h"

struct LinkReporter;

// What reading any document of the run takes: the reporter its scanners hand their tags to,
// the scanner's ScanOptions (markup.h), and under labelled records the line count the
// window moves, the one the reporter reads (null without labels).
struct DocumentScan {
  LinkReporter* reporter;
  unsigned scanOptions;
  LineCount* lines;
  const char* programName;  // for the one line -b writes when standard input's start is no longer held
};

// Reads the open file to its end in blocks and scans it as it comes, calling reportLinks
// for each tag. APR_SUCCESS, or the status of the read that failed: the tags before the
// failure have been reported then, and no others. Under -b the document's transport
// charset counts in sniffing its encoding, and a <meta> that names another encoding while
// it is tentative has the document read again from its start: a file from its offset, a
// pipe from the bytes held, up to a bound past which one line on standard error says the
// first reading stands.
apr_status_t scanFile(const DocumentScan& scan, const Document& document, apr_file_t* file);

// One document already whole in memory, scanned as one window by the scanner scan's options
// pick; its lines are counted from bytes[0]. Its decoded text, under -b, lives in the document's pool,
// and a late <meta> has it decoded and read again as a file is.
void scanDocumentBuffer(const DocumentScan& scan, const Document& document, const char* bytes, size_t n);
