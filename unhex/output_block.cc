/*
 * Hands the gathered bytes to writeWaiting and counts the block empty even after a failure, so
 * none go out twice.
 */
#include "unhex/output_block.h"

#include "unhex/wait_ready.h"

apr_status_t writeHeld(OutputBlock& out) {
  const apr_status_t status = writeWaiting(out.file, out.bytes, out.held);
  out.held = 0;
  return status;
}

apr_status_t finishOutput(OutputBlock& out) {
  if (out.held != 0) {
    const apr_status_t status = writeHeld(out);
    if (status != APR_SUCCESS) return status;
  }
  return apr_file_flush(out.file);
}
