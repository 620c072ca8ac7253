// Positions at which a deterministic reading of the document is known to fail.
// A later reading that reaches a marked position in the same state fails the same
// way, so it can stop at once: this keeps broken markup from being read again and again.
#pragma once

#include <cstddef>
#include <cstdint>

struct PositionMarks {
  const char* base;  // the position of slot 0, or nullptr while nothing is marked
  const char* last;  // the highest position marked
  uint64_t* words;
  size_t capacity;   // words allocated
  size_t used;       // words that may hold set bits
  unsigned states;   // slots per position
};

void initMarks(PositionMarks* marks, unsigned states);

// Readings start at or after `position`: when that is past every mark, all are dropped.
// After it the storage is kept for reuse.
void dropMarks(PositionMarks* marks);
inline void forgetMarksBefore(PositionMarks* marks, const char* position) {
  if (marks->base && position > marks->last) dropMarks(marks);
}

bool hasMarkAt(const PositionMarks* marks, const char* position, unsigned state);
// Most documents never mark anything: the common answer costs one test.
inline bool hasMark(const PositionMarks* marks, const char* position, unsigned state) {
  return marks->base && hasMarkAt(marks, position, state);
}

// The bits start at the first position that may be marked: `readingStart`, the start of
// the reading that marks, becomes the base when nothing is marked. No position marked
// before the marks are next forgotten may come before it.
void setMark(PositionMarks* marks, const char* position, unsigned state, const char* readingStart);

// The document's bytes from `from` on now lie at `to`: marks before `from` are dropped,
// the others move with their bytes.
void moveMarks(PositionMarks* marks, const char* from, const char* to);

void releaseMarks(PositionMarks* marks);
