// Decoded bytes gathered into 8192-byte blocks on their way to standard output.
#pragma once

#include <apr_file_io.h>

inline constexpr apr_size_t kOutputBlockSize = 8192;

struct OutputBlock {
  apr_file_t* file;
  unsigned char* bytes;  // kOutputBlockSize bytes
  // Bytes at the front of the block not yet written; below kOutputBlockSize between
  // calls, since a full block is written at once.
  apr_size_t held;
};

// Writes every held byte, continuing short writes, and empties the block.
apr_status_t writeHeld(OutputBlock& out);

// Stores one byte and writes the block once that fills it.
inline apr_status_t storeByte(OutputBlock& out, unsigned char byte) {
  out.bytes[out.held++] = byte;
  return out.held == kOutputBlockSize ? writeHeld(out) : APR_SUCCESS;
}

// Writes the remainder, if any, then flushes.
apr_status_t finishOutput(OutputBlock& out);
