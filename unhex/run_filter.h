// The whole filter: inputs read in blocks one after another as one stream, decoded, written out.
#pragma once

#include <apr_file_io.h>

#include "output_block.h"
#include "unit_cursor.h"

struct FilterOutcome {
  apr_status_t readStatus;   // a failed read other than the end of input, else APR_SUCCESS
  apr_status_t writeStatus;  // the failed write or flush, else APR_SUCCESS
};

// Where the decoding stands between reads and between inputs.
struct Decoder {
  UnitCursor units;
};

inline Decoder startDecoder() { return Decoder{UnitCursor{UnitPosition::PairStart, 0}}; }

// Reads `in` through `block` to its end, decoding into `out`. The end of the last input is
// met as an end of input, with the reads after it that the cursor still asks for; the end of
// an earlier one hands the stream on to the next input. Unless `in` is a regular file, what
// is held is written before every read, as the read may wait. A failed read stops this input;
// a failed write stops everything.
FilterOutcome filterInput(Decoder& decoder, apr_file_t* in, bool last, OutputBlock& out, unsigned char* block,
                          apr_size_t blockSize);

// Reads `in` until the input ends, then writes the remainder and flushes.
// A failed read stops the reading, and what was decoded before it is still written;
// a failed write stops everything.
FilterOutcome runFilter(apr_file_t* in, OutputBlock& out, unsigned char* block, apr_size_t blockSize);
