/*
 * Carries one stream of hexadecimal text through a Decoder that outlives each input. filterInput
 * reads a block, decodeRead checks it first when strict and passes the good part to the layout's
 * decoder, and the bytes made gather in the OutputBlock. An end met in the last input goes to
 * meetEndOfStream, which tells whether to stop or read on. Bytes may still be held when
 * filterInput returns, so finishOutput must follow, as in runFilter.
 */
#include "unhex/run_filter.h"

#include "unhex/pair_byte.h"
#include "unhex/strict_check.h"
#include "unhex/wait_ready.h"

namespace {

bool isRegularFile(apr_file_t* in) {
  apr_finfo_t info;
  return apr_file_info_get(&info, APR_FINFO_TYPE, in) == APR_SUCCESS && info.filetype == APR_REG;
}

// A read that stops between the two digits of a pair leaves PairSecond, so the next block is
// checked from phase 1.
int unitPhase(const UnitCursor& cursor) {
  switch (cursor.position) {
    case UnitPosition::PairSecond:
      return 1;
    case UnitPosition::Separator:
      return 2;
    default:
      return 0;
  }
}

bool waitsForPartner(const Decoder& decoder) {
  return decoder.layout == HexLayout::Plain ? decoder.plain.digit >= 0
                                            : decoder.units.position == UnitPosition::PairSecond;
}

// Strict reading keeps where the last digit came from, in case it is left without a partner.
void noteLastDigit(Decoder& decoder, const unsigned char* text, apr_size_t length, const char* name,
                   apr_uint64_t offset) {
  // Backwards, so the first hit is the latest digit: with offset 100 and a digit at index 4, i is
  // 5 and 104 is kept. A block without digits leaves the record of an earlier read standing.
  for (apr_size_t i = length; i > 0; --i) {
    if (kHexDigits.value[text[i - 1]] < 16) {
      decoder.waitingName = name;
      decoder.waitingOffset = offset + i - 1;
      decoder.waitingByte = text[i - 1];
      return;
    }
  }
}

}  // namespace

apr_status_t decodeRead(Decoder& decoder, const unsigned char* text, apr_size_t length, const char* name,
                        apr_uint64_t offset, OutputBlock& out) {
  apr_size_t good = length;
  if (decoder.strict) {
    good = decoder.layout == HexLayout::Plain ? firstBadPlainByte(text, length)
                                              : firstBadUnitByte(text, length, unitPhase(decoder.units));
    // Only the bytes before this one are decoded below; the byte itself goes no further than the
    // error.
    if (good != length) decoder.error = FormatError{true, false, name, offset + good, text[good]};
  }
  const apr_status_t status = decoder.layout == HexLayout::Plain ? decodePlainHex(decoder.plain, text, text + good, out)
                                                                 : decodeChunk(decoder.units, text, text + good, out);
  if (decoder.strict) noteLastDigit(decoder, text, good, name, offset);
  return status;
}

apr_status_t meetEndOfStream(Decoder& decoder, OutputBlock& out, bool* ended) {
  *ended = true;
  if (decoder.strict && waitsForPartner(decoder)) {
    decoder.error = FormatError{true, true, decoder.waitingName, decoder.waitingOffset, decoder.waitingByte};
    return APR_SUCCESS;
  }
  // Plain hex ends at the first end of input, with any odd digit dropped.
  if (decoder.layout == HexLayout::Plain) return APR_SUCCESS;
  // The cursor may come back short of Ended; filterInput then reads the same input again.
  const apr_status_t status = meetEndOfInput(decoder.units, out);
  *ended = decoder.units.position == UnitPosition::Ended;
  return status;
}

FilterOutcome filterInput(Decoder& decoder, apr_file_t* in, const char* name, bool last, OutputBlock& out,
                          unsigned char* block, apr_size_t blockSize) {
  // A regular file never keeps a reader waiting, so it keeps whole output blocks.
  const bool live = !isRegularFile(in);
  apr_uint64_t offset = 0;
  while (decoder.units.position != UnitPosition::Ended) {
    if (live && out.held != 0) {
      const apr_status_t status = writeHeld(out);
      if (status != APR_SUCCESS) return {APR_SUCCESS, status};
    }
    apr_size_t length = blockSize;
    const apr_status_t readStatus = readWaiting(in, block, &length);
    // Whatever a read reports, the characters it did deliver count.
    apr_status_t writeStatus = decodeRead(decoder, block, length, name, offset, out);
    // Moved on only after decodeRead, which needs the offset of the block's first byte.
    offset += length;
    if (writeStatus != APR_SUCCESS) return {APR_SUCCESS, writeStatus};
    if (decoder.error.found) return {APR_SUCCESS, APR_SUCCESS};
    if (readStatus == APR_SUCCESS) continue;
    if (!APR_STATUS_IS_EOF(readStatus)) return {readStatus, APR_SUCCESS};
    // The cursor stays as it stands, so a 4 ending one input and a 1 opening the next still make
    // 0x41.
    if (!last) return {APR_SUCCESS, APR_SUCCESS};
    bool ended = false;
    writeStatus = meetEndOfStream(decoder, out, &ended);
    if (writeStatus != APR_SUCCESS) return {APR_SUCCESS, writeStatus};
    if (ended) break;
  }
  return {APR_SUCCESS, APR_SUCCESS};
}

FilterOutcome runFilter(apr_file_t* in, OutputBlock& out, unsigned char* block, apr_size_t blockSize) {
  Decoder decoder = startDecoder();
  const FilterOutcome outcome = filterInput(decoder, in, "-", true, out, block, blockSize);
  // A failed write skips the flush too; a failed read still lets the held bytes out.
  if (outcome.writeStatus != APR_SUCCESS) return outcome;
  return {outcome.readStatus, finishOutput(out)};
}
