/*
 * Decodes pairs of characters into bytes, block by block. A unit cut by a block's end is finished
 * first, whole units then go in bulk straight into the output block, and the one or two characters
 * left over set the cursor for the next call.
 */
#include "unhex/unit_cursor.h"

#include <algorithm>

#include "unhex/decode_units.h"
#include "unhex/pair_byte.h"

apr_status_t decodeChunk(UnitCursor& cursor, const unsigned char* text, const unsigned char* end, OutputBlock& out) {
  if (text == end) return APR_SUCCESS;
  if (cursor.position == UnitPosition::PairSecond) {
    cursor.position = UnitPosition::Separator;
    const apr_status_t status = storeByte(out, pairByte(cursor.pending, *text++));
    if (status != APR_SUCCESS) return status;
    if (text == end) return APR_SUCCESS;
  }
  if (cursor.position == UnitPosition::Separator) {
    // The separator is skipped unread, whatever it holds.
    ++text;
    cursor.position = UnitPosition::PairStart;
  }
  while (end - text >= 3) {
    // As many units as the block and the output block both hold, so the loop checks neither.
    const apr_size_t units =
        std::min(static_cast<apr_size_t>(end - text) / 3, kOutputBlockSize - out.held);
    decodeUnits(text, units, out.bytes + out.held);
    text += 3 * units;
    out.held += units;
    // A full block must be emptied here: with no room left, `units` would be 0 and the loop would
    // never advance.
    if (out.held == kOutputBlockSize) {
      const apr_status_t status = writeHeld(out);
      if (status != APR_SUCCESS) return status;
    }
  }
  // With "4a 4b", one unit is decoded above and "4b" is stored here without waiting for its
  // separator.
  if (end - text == 2) {
    cursor.position = UnitPosition::Separator;
    return storeByte(out, pairByte(text[0], text[1]));
  }
  if (end - text == 1) {
    cursor.pending = text[0];
    cursor.position = UnitPosition::PairSecond;
  }
  return APR_SUCCESS;
}

apr_status_t meetEndOfInput(UnitCursor& cursor, OutputBlock& out) {
  switch (cursor.position) {
    case UnitPosition::PairStart:
      // A second end of input in a row then reaches Ended.
      cursor.position = UnitPosition::Separator;
      return APR_SUCCESS;
    case UnitPosition::PairSecond:
      cursor.position = UnitPosition::Separator;
      return storeByte(out, pairByte(cursor.pending, '\0'));
    case UnitPosition::Separator:
    case UnitPosition::Ended:
      cursor.position = UnitPosition::Ended;
      return APR_SUCCESS;
  }
  return APR_SUCCESS;
}
