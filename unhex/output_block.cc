#include "output_block.h"

apr_status_t writeHeld(OutputBlock& out) {
  apr_size_t written = 0;
  const apr_status_t status = apr_file_write_full(out.file, out.bytes, out.held, &written);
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
