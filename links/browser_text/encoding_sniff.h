// Which encoding a document is read in, as the HTML Standard determines it with
// scripting off and no user or parent-document override: a byte order mark, else the
// transport layer's charset, else the prescan of the first 1024 bytes, else windows-1252.
#pragma once

#include <stddef.h>

#include "links/browser_text/encoding.h"

// How many of the first bytes the prescan reads: hand sniffEncoding at least this many,
// or the whole document when it is shorter.
constexpr size_t kPrescanBytes = 1024;

enum class EncodingSource : unsigned char { ByteOrderMark, Transport, Prescan, Default };

struct SniffedEncoding {
  Encoding encoding;
  EncodingSource source;
  unsigned char bomLength;  // 3 for UTF-8, 2 for UTF-16; 0 without a byte order mark
};

// bytes: the document's first bytes. charset: the label of the transport layer's
// Content-Type (the WARC record's HTTP header), or nullptr without one; an unknown
// label is passed over as if none were given.
SniffedEncoding sniffEncoding(const char* bytes, size_t n, const char* charset, size_t charsetLength);

// The prescan of the first kPrescanBytes of [bytes, bytes + n): <meta charset> and
// <meta http-equiv=content-type content=...>, over comments and other tags as the
// standard walks them. A UTF-16 result is read as UTF-8 and x-user-defined as
// windows-1252. False when it finds none.
bool prescanEncoding(const char* bytes, size_t n, Encoding* encoding);

// "Extracting a character encoding from a meta element": the charset= of a content
// attribute's value [p, end). False when there is none or its label is unknown.
bool encodingFromMetaContent(const char* p, const char* end, Encoding* encoding);
