#pragma once

#include "position_marks.h"

// Slots of the declaration marks: the states in which two readings of the same
// bytes meet before any longer state (a string, a "--" comment) begins.
enum DeclarationMarkState : unsigned { MarkBetween = 0, MarkWord = 1, DeclarationMarkStates = 2 };

// skipDeclaration that records the states it passes in `marks` and fails at once
// where an earlier failing declaration passed in the same state. marks may be null.
const char* skipDeclarationMarked(const char* bang, const char* end, PositionMarks* marks);
