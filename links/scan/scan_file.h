// One open document, read and scanned: the driver's unit of work for each file named.
#pragma once

#include <apr_file_io.h>

struct ExtractContext;

// Reads the open file to its end in blocks and scans it as it comes, calling reportLinks
// for each tag. APR_SUCCESS, or the status of the read that failed: the tags before the
// failure have been reported then, and no others.
apr_status_t scanFile(apr_file_t* file, ExtractContext* context);

// One document already whole in memory, scanned as one window by the scanner the context's
// options pick; with labelled records its lines are counted from bytes[0].
void scanDocumentBuffer(ExtractContext* context, const char* bytes, size_t n);

// Up to n bytes from fd into `to`, *got 0 only at the end. A descriptor left non-blocking by
// whoever passed it on has nothing yet rather than failing: it is waited on.
apr_status_t readAvailable(int fd, char* to, size_t n, size_t* got);
