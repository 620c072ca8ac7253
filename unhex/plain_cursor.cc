#include "unhex/plain_cursor.h"

#include <algorithm>

#include "unhex/digit_blocks.h"
#include "unhex/pair_byte.h"

namespace {

// One byte by the rules of the header; a made byte is stored, which may write the block.
inline apr_status_t plainStep(PlainCursor& cursor, unsigned char c, OutputBlock& out) {
  if (cursor.skippingLine) {
    if (c == '\n') {
      cursor.skippingLine = false;
      cursor.leadingOthers = true;
    }
    return APR_SUCCESS;
  }
  if (isPlainSpace(c)) return APR_SUCCESS;
  const int twoBefore = cursor.beforeDigit;
  cursor.beforeDigit = cursor.digit;
  const int value = kHexDigits.value[c];
  cursor.digit = value < 16 ? value : -1;
  if (cursor.digit < 0 && cursor.leadingOthers) return APR_SUCCESS;
  cursor.leadingOthers = false;
  if (cursor.beforeDigit >= 0 && cursor.digit >= 0) {
    const int byte = cursor.beforeDigit << 4 | cursor.digit;
    cursor.digit = -1;
    return storeByte(out, static_cast<unsigned char>(byte));
  }
  if (cursor.digit < 0 && cursor.beforeDigit < 0 && twoBefore < 0) cursor.skippingLine = true;
  return APR_SUCCESS;
}

}  // namespace

apr_status_t decodePlainHexByByte(PlainCursor& cursor, const unsigned char* text, const unsigned char* end,
                                  OutputBlock& out) {
  for (; text != end; ++text) {
    const apr_status_t status = plainStep(cursor, *text, out);
    if (status != APR_SUCCESS) return status;
  }
  return APR_SUCCESS;
}

apr_status_t decodePlainHex(PlainCursor& cursor, const unsigned char* text, const unsigned char* end,
                            OutputBlock& out) {
  while (text != end) {
    // As many blocks as the input and the output block both hold, so the loop checks neither.
    const apr_size_t blocks =
        cursor.skippingLine ? 0 : std::min(static_cast<apr_size_t>(end - text) / 16, (kOutputBlockSize - out.held) / 8);
    if (blocks != 0) {
      const DigitRun run = decodeDigitBlocks(text, blocks, cursor.digit, out.bytes + out.held);
      text += run.consumed;
      out.held += run.produced;
      if (run.sawDigit) {
        // Among digits alone, the byte before a waiting digit is the dead end of a pair.
        cursor.leadingOthers = false;
        cursor.beforeDigit = run.digit >= 0 ? -1 : 0;
        cursor.digit = run.digit;
      }
      if (out.held == kOutputBlockSize) {
        const apr_status_t status = writeHeld(out);
        if (status != APR_SUCCESS) return status;
      }
      if (run.consumed == blocks * 16) continue;
    }
    // A block with other bytes in it, a short tail, or a line being skipped.
    const unsigned char* stop = text + std::min<apr_size_t>(static_cast<apr_size_t>(end - text), 16);
    const apr_status_t status = decodePlainHexByByte(cursor, text, stop, out);
    if (status != APR_SUCCESS) return status;
    text = stop;
  }
  return APR_SUCCESS;
}
