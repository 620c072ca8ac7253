// What the scan remembers so that it stays linear in the document's length.
//
// The invariant: reading from a position X depends on X and the state alone, never on
// where the reading began. So what one reading learnt about X holds for every later
// reading that reaches X in the same state, and the later one may take it over instead
// of reading the same bytes again. Each mechanism below is one use of that:
//
// - failedStarts: the attribute starts passed by a start tag that backed out. Reading
//   attributes from such a start backs out again, so a later tag reaching one backs out
//   at once. Broken by anything that makes reading an attribute depend on the tag around
//   it (its name, or the attributes before it).
// - lastName: the last tag name read. A "<" inside it starts a name of the same bytes,
//   which ends where it ended. Broken by a name rule that looks behind the name's start.
// - commentEndMissingFrom: once no "-->" follows some position, none follows any later
//   one. Broken by a comment end that depends on where the comment began.
// - declarations: the states failing declarations passed, tentative until they fail; a
//   declaration that succeeds moves the search past every mark it set. Broken by a
//   declaration state the two marked slots do not capture (the quote kind, the dashes).
// - waitingDeclaration: a declaration the window cut, resumed where it stopped rather
//   than read again, since its tentative marks would meet it.
//
// Positions are addresses in the window; moveScanMemory moves them when it slides.
#pragma once

#include "links/markup/declaration.h"
#include "links/markup/position_marks.h"

// The last tag name read, and the first byte after its whitespace.
struct NameRun {
  const char* start;
  const char* end;
  const char* afterSpace;
};

struct ScanMemory {
  PositionMarks failedStarts;
  NameRun lastName;
  const char* commentEndMissingFrom;
  PositionMarks declarations;
  DeclarationReading waitingDeclaration;
};

void initScanMemory(ScanMemory* memory);

// The window's bytes from `from` on now lie at `to`; no reading goes back before `from`.
void moveScanMemory(ScanMemory* memory, const char* from, const char* to);

void releaseScanMemory(ScanMemory* memory);
