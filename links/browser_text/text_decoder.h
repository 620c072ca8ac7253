// A document's bytes to UTF-8, block by block, with errors replaced by U+FFFD as the
// Encoding Standard's decoders replace them. UTF-8, UTF-16BE/LE, replacement and
// x-user-defined are decoded here; the legacy single-byte encodings through a table
// filled from glibc's iconv when the decoder opens; the multi-byte ones through iconv.
#pragma once

#include <apr_errno.h>
#include <apr_pools.h>
#include <stddef.h>

#include "links/browser_text/encoding.h"

// One stream's state: what a block's end cut off is held for the next block.
struct TextDecoder {
  Encoding encoding;
  bool atStart;              // a byte order mark of the encoding may still be dropped
  bool sawInput;             // replacement: U+FFFD written once
  unsigned char heldLength;  // bytes of an incomplete sequence kept from the last block
  unsigned char held[8];
  void* iconvHandle;                // iconv_t for the multi-byte encodings, else nullptr
  const unsigned short* highBytes;  // single-byte: the code points of 0x80-0xFF, 0 where none
  // The bytes the multi-byte decoding has looked at since the decoder opened: those iconv
  // took and the one it stopped at, and those the search for lone error bytes passed over.
  // A few for each byte of input, however many errors it holds: the tests hold it to that.
  size_t bytesLookedAt;
};

// Room decodeBlock may need for a block of n bytes (held bytes included).
constexpr size_t decodedBound(size_t n) { return 3 * n + 48; }

// A block's text: in the decoder's output buffer, or a span of the block itself when it
// was valid UTF-8 that needed no change (the block minus a byte order mark or a cut
// sequence at its end).
struct DecodedText {
  const char* bytes;
  size_t length;
};

// Opens a decoder. APR_ENOTIMPL when iconv does not know the encoding's name.
apr_status_t openTextDecoder(TextDecoder* decoder, Encoding encoding);
void closeTextDecoder(TextDecoder* decoder);

// Decodes the next n bytes of the stream into out (room for decodedBound(n) bytes), or
// hands back a span of in. last: no more bytes follow, so a sequence still incomplete
// becomes U+FFFD. How the stream is cut into blocks does not change the text.
DecodedText decodeBlock(TextDecoder* decoder, const char* in, size_t n, bool last, char* out);

// A whole buffer (a web archive record's payload) in one go: the buffer itself when it
// is valid UTF-8 (a byte order mark skipped), else a copy allocated from pool, of the
// text's own size (plus 192 KiB of scratch): the buffer is read twice for it.
apr_status_t decodeWholeBuffer(Encoding encoding, const char* in, size_t n, apr_pool_t* pool, DecodedText* text);

// A single-byte encoding's code points of 0x80-0xFF (0 where none), the decoder's table
// filled if it was not yet; null for the other encodings or when iconv lacks the encoding.
const unsigned short* singleByteTable(Encoding encoding);
