// One code point in a legacy encoding's bytes: what HTML needs to write a URL's query in
// its document's encoding. Single-byte encodings by the inverse of the decoder's table
// (the standard's index), x-user-defined by its rule, the multi-byte ones through iconv.
#pragma once

#include <cstddef>
#include <cstdint>

#include "links/browser_text/encoding.h"

// Room encodeCodePoint may need.
constexpr size_t kEncodedCodePointBound = 16;

// True for the encodings a query is written in: not UTF-8, which needs no encoder, and not
// UTF-16 or replacement, whose documents' URLs take UTF-8.
bool encodesQueries(Encoding encoding);

// The bytes of codePoint (past ASCII) in the encoding (an Encoding as int) into out; 0
// when the encoding has none for it. The shape the URL parser's query hook takes.
size_t encodeCodePoint(int encoding, uint32_t codePoint, char* out);
