// Skipping "<!" declarations, resumable and remembering the states failing readings passed.
#pragma once

#include "links/markup/position_marks.h"

// Slots of the declaration marks: the states in which two readings of the same
// bytes meet before any longer state (a string, a "--" comment) begins.
enum DeclarationMarkState : unsigned { MarkBetween = 0, MarkWord = 1, DeclarationMarkStates = 2 };

// Where a declaration's reading stands: it goes on from here once more bytes have come.
struct DeclarationReading {
  const char* bang;  // the "!", or nullptr while no reading waits
  const char* at;    // the byte to look at next
  unsigned state;
  char quote;
};

// Starts a reading at the "!" of "<!".
inline DeclarationReading startDeclaration(const char* bang) { return DeclarationReading{bang, bang + 1, 0, 0}; }

// Goes on with the reading up to end: right after the declaration's ">", or right
// after the "!" when it fails. Unless `final` (end is the document's end), nullptr when
// the bytes up to end do not settle it; the reading then waits in *reading.
// It records the states it passes in `marks` and fails at once where an earlier failing
// declaration passed in the same state. marks may be null.
const char* readDeclaration(DeclarationReading* reading, const char* end, bool final, PositionMarks* marks);
