#include "run_filter.h"

#include "unit_cursor.h"

FilterOutcome runFilter(apr_file_t* in, OutputBlock& out, unsigned char* block, apr_size_t blockSize) {
  UnitCursor cursor{UnitPosition::PairStart, 0};
  while (cursor.position != UnitPosition::Ended) {
    apr_size_t length = blockSize;
    const apr_status_t readStatus = apr_file_read(in, block, &length);
    // Whatever a read reports, the characters it did deliver count.
    apr_status_t writeStatus = decodeChunk(cursor, block, block + length, out);
    if (writeStatus != APR_SUCCESS) return {APR_SUCCESS, writeStatus};
    if (readStatus == APR_SUCCESS) continue;
    if (!APR_STATUS_IS_EOF(readStatus)) return {readStatus, finishOutput(out)};
    writeStatus = meetEndOfInput(cursor, out);
    if (writeStatus != APR_SUCCESS) return {APR_SUCCESS, writeStatus};
  }
  return {APR_SUCCESS, finishOutput(out)};
}
