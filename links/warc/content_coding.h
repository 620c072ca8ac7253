// A body's Content-Encoding undone: gzip and deflate through zlib, br through libbrotli.
#pragma once

#include <cstddef>

#include "links/report/link_text.h"
#include "links/warc/http_message.h"

enum ContentDecoding {
  ContentDecoded,
  ContentDamaged,  // the coded bytes break off or go wrong: what came before them is decoded
  ContentUnknown,  // a coding this reader does not know: nothing is decoded
};

// Undoes the codings of the field, the last applied first, on [body, body + n). The result is
// in *decoded, *decodedLength: the body itself when there is no coding, or one of the two
// buffers. *failedCoding names the coding that went wrong or is unknown.
ContentDecoding decodeContent(const HttpField& codings, const char* body, size_t n, LinkText* one, LinkText* two,
                              const char** decoded, size_t* decodedLength, HttpField* failedCoding);
