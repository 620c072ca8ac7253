// The whole filter: standard input read in blocks, decoded, written out.
#pragma once

#include <apr_file_io.h>

#include "output_block.h"

struct FilterOutcome {
  apr_status_t readStatus;   // a failed read other than the end of input, else APR_SUCCESS
  apr_status_t writeStatus;  // the failed write or flush, else APR_SUCCESS
};

// Reads `in` through `block` until the input ends, then writes the remainder and flushes.
// A failed read stops the reading, and what was decoded before it is still written;
// a failed write stops everything.
FilterOutcome runFilter(apr_file_t* in, OutputBlock& out, unsigned char* block, apr_size_t blockSize);
