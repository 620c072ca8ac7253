// Where the input stands in its three-character units, carried across input blocks.
#pragma once

#include <apr_errno.h>

#include "unhex/output_block.h"

// Units are cut by position alone: characters 1 and 2 are a pair, 3 its separator, and so
// on, however the reads divide the input. A pair is completed from the characters that
// follow, and only an end of input makes a pair of one character. An end of input is not
// remembered: each read that meets one counts once, at the position where it is met, and a
// later read may still deliver more (a terminal does, after one end of input). Met at
//   PairStart   there is no pair: nothing is decoded, and the next read is the separator's;
//   PairSecond  the pending character is the whole pair, read as (c, NUL), and the next
//               read is the separator's;
//   Separator   the run ends.
// So whatever a read delivers after an end of input at a pair begins with its separator.
enum class UnitPosition { PairStart, PairSecond, Separator, Ended };

struct UnitCursor {
  UnitPosition position;
  unsigned char pending;  // the pair's first character while at PairSecond
};

// Decodes the characters from `text` to `end`, leaving an unfinished unit in the cursor.
// A failed write stops the decoding; its status is returned.
apr_status_t decodeChunk(UnitCursor& cursor, const unsigned char* text, const unsigned char* end, OutputBlock& out);

// Moves the cursor past an end of input met where it stands, as described above.
apr_status_t meetEndOfInput(UnitCursor& cursor, OutputBlock& out);
