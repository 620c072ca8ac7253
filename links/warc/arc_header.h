// An ARC file's URL line: the Internet Archive's format before WARC. Version 1 names the
// URL, IP address, date, content type and length; version 2 puts five fields more before
// the length. The block that follows is the HTTP response as the crawler received it.
#pragma once

#include <cstddef>

#include "links/warc/record_header.h"

// A file whose first bytes are these is an ARC file: its first record describes it.
inline constexpr char kArcFileStart[] = "filedesc:";

// The URL line that begins at p, within [p, end), as a record header: a response for the
// URL (no Content-Type: the block is known by its "HTTP/"), or, for the file's own record
// and any other, one passed over.
HeaderReading readArcHeader(const char* p, const char* end, RecordHeader* header, size_t* length);

// The first line at or after `from` that begins a URL line which reads, or may once more
// bytes come; null when there is none. `from` counts as a line start when fromStartsLine is true.
const char* findArcHeader(const char* from, const char* end, bool fromStartsLine);
