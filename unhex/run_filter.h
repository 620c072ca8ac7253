// The whole filter: inputs read in blocks one after another as one stream, decoded, written out.
#pragma once

#include <apr_file_io.h>

#include "unhex/output_block.h"
#include "unhex/plain_cursor.h"
#include "unhex/unit_cursor.h"

struct FilterOutcome {
  apr_status_t readStatus;   // a failed read other than the end of input, else APR_SUCCESS
  apr_status_t writeStatus;  // the failed write or flush, else APR_SUCCESS
};

enum class HexLayout { Units, Plain };

// The first byte that breaks the format, found in strict reading.
struct FormatError {
  bool found;
  bool unpaired;  // a digit left without its partner by the end of the input, else a byte out of place
  const char* name;
  apr_uint64_t offset;  // in the input of that name
  unsigned char byte;
};

// Where the decoding stands between reads and between inputs.
struct Decoder {
  HexLayout layout;
  bool strict;
  UnitCursor units;
  PlainCursor plain;
  // Strict reading: where the digit that waits for its partner came from.
  const char* waitingName;
  apr_uint64_t waitingOffset;
  unsigned char waitingByte;
  FormatError error;
};

inline Decoder startDecoder(HexLayout layout = HexLayout::Units, bool strict = false) {
  return Decoder{layout, strict, UnitCursor{UnitPosition::PairStart, 0},  kPlainStart, nullptr,
                 0,      0,      FormatError{false, false, nullptr, 0, 0}};
}

// Decodes what one read of the input `name` delivered, `offset` bytes into it; in strict
// reading only up to the first byte out of place, which is then recorded in `decoder.error`.
apr_status_t decodeRead(Decoder& decoder, const unsigned char* text, apr_size_t length, const char* name,
                        apr_uint64_t offset, OutputBlock& out);

// An end of input met in the last input. `*ended` tells whether the stream is over: plain
// hex ends at once; units follow meetEndOfInput. In strict reading a digit left without its
// partner is recorded in `decoder.error`, and ends the stream.
apr_status_t meetEndOfStream(Decoder& decoder, OutputBlock& out, bool* ended);

// Reads `in` through `block` to its end, decoding into `out`. The end of the last input is
// met as an end of input, with the reads after it that the cursor still asks for; the end of
// an earlier one hands the stream on to the next input. Unless `in` is a regular file, what
// is held is written before every read, as the read may wait. A failed read stops this input;
// a failed write, and in strict reading a byte out of place (`decoder.error`), stop everything.
// `name` names the input in a FormatError.
FilterOutcome filterInput(Decoder& decoder, apr_file_t* in, const char* name, bool last, OutputBlock& out,
                          unsigned char* block, apr_size_t blockSize);

// Reads `in` until the input ends, then writes the remainder and flushes.
// A failed read stops the reading, and what was decoded before it is still written;
// a failed write stops everything.
FilterOutcome runFilter(apr_file_t* in, OutputBlock& out, unsigned char* block, apr_size_t blockSize);
