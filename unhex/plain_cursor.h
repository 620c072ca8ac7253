// Plain hexadecimal text, as `xxd -p` writes it and `xxd -r -p` reads it, carried across reads.
#pragma once

#include <apr_errno.h>

#include "unhex/output_block.h"

// Hexadecimal digits pair up two at a time, whatever lies between them; space, tab, line
// feed and carriage return are passed over unseen. Any other byte drops a digit waiting for
// its partner. Such a byte that follows two more "dead" bytes (others, or the second digit
// of a pair; white space not counted) makes the rest of its line ignored, and at the start
// of the text and after a line so ignored, other bytes are passed over until a digit comes.
// An odd digit at the end gives nothing. This is xxd's reading, byte for byte.
struct PlainCursor {
  int digit;           // the digit read last, while it waits for its partner; else -1
  int beforeDigit;     // the same for the byte before it: -1 when that one was dead
  bool leadingOthers;  // other bytes are passed over without a look until a digit
  bool skippingLine;   // everything up to the next line feed is ignored
};

inline constexpr PlainCursor kPlainStart{-1, 0, true, false};

// Decodes the bytes from `text` to `end` into `out`; a failed write stops it and is returned.
apr_status_t decodePlainHex(PlainCursor& cursor, const unsigned char* text, const unsigned char* end, OutputBlock& out);

// The same, one byte at a time: what the fast path is checked against.
apr_status_t decodePlainHexByByte(PlainCursor& cursor, const unsigned char* text, const unsigned char* end,
                                  OutputBlock& out);
