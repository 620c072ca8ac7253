// The hot loop of plain hex: 16-byte blocks of digits and white space, the digits paired.
#pragma once

#include <apr.h>

#include "unhex/vector_paths.h"

// What a run of blocks did: input taken, bytes made, and the digit left without a partner.
struct DigitRun {
  apr_size_t consumed;  // a multiple of 16
  apr_size_t produced;
  int digit;  // the last digit, when it waits for its partner; else -1
  bool sawDigit;
};

// A byte of plain hex that pairs with nothing and is passed over.
inline bool isPlainSpace(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Takes at most `blocks` whole blocks of 16 bytes from `text`, and stops before the first
// that holds a byte that is neither a digit nor white space. The digits, after the waiting
// `digit` (-1 for none), make one byte per two at `bytes`: at most 8 a block.
DigitRun decodeDigitBlocks(const unsigned char* text, apr_size_t blocks, int digit, unsigned char* bytes);

// The same on the path given, which this CPU must be able to run: so that each can be tried.
DigitRun decodeDigitBlocksOn(DigitPath path, const unsigned char* text, apr_size_t blocks, int digit,
                             unsigned char* bytes);

// The same, one byte at a time: what the fast path is checked against.
DigitRun decodeDigitBlocksPlain(const unsigned char* text, apr_size_t blocks, int digit, unsigned char* bytes);
