#include "run_filter.h"

#include "wait_ready.h"

namespace {

bool isRegularFile(apr_file_t* in) {
  apr_finfo_t info;
  return apr_file_info_get(&info, APR_FINFO_TYPE, in) == APR_SUCCESS && info.filetype == APR_REG;
}

}  // namespace

FilterOutcome filterInput(Decoder& decoder, apr_file_t* in, bool last, OutputBlock& out, unsigned char* block,
                          apr_size_t blockSize) {
  // A regular file never keeps a reader waiting, so it keeps whole output blocks.
  const bool live = !isRegularFile(in);
  UnitCursor& cursor = decoder.units;
  while (cursor.position != UnitPosition::Ended) {
    if (live && out.held != 0) {
      const apr_status_t status = writeHeld(out);
      if (status != APR_SUCCESS) return {APR_SUCCESS, status};
    }
    apr_size_t length = blockSize;
    const apr_status_t readStatus = readWaiting(in, block, &length);
    // Whatever a read reports, the characters it did deliver count.
    apr_status_t writeStatus = decodeChunk(cursor, block, block + length, out);
    if (writeStatus != APR_SUCCESS) return {APR_SUCCESS, writeStatus};
    if (readStatus == APR_SUCCESS) continue;
    if (!APR_STATUS_IS_EOF(readStatus)) return {readStatus, APR_SUCCESS};
    if (!last) return {APR_SUCCESS, APR_SUCCESS};
    writeStatus = meetEndOfInput(cursor, out);
    if (writeStatus != APR_SUCCESS) return {APR_SUCCESS, writeStatus};
  }
  return {APR_SUCCESS, APR_SUCCESS};
}

FilterOutcome runFilter(apr_file_t* in, OutputBlock& out, unsigned char* block, apr_size_t blockSize) {
  Decoder decoder = startDecoder();
  const FilterOutcome outcome = filterInput(decoder, in, true, out, block, blockSize);
  if (outcome.writeStatus != APR_SUCCESS) return outcome;
  return {outcome.readStatus, finishOutput(out)};
}
