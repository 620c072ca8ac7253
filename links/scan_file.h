// One open document, read and scanned: the driver's unit of work for each file named.
#pragma once

#include <apr_file_io.h>

struct ExtractContext;

// Reads the open file to its end in blocks and scans it as it comes, calling reportLinks
// for each tag. APR_SUCCESS, or the status of the read that failed: the tags before the
// failure have been reported then, and no others.
apr_status_t scanFile(apr_file_t* file, ExtractContext* context);
