// Line numbers for labelled records, counted only as far as a record asks and only in
// runs that label their records: a plain run never touches this.
#pragma once

#include <cstddef>

struct LineCount {
  const char* countedTo;  // every line end before this has been counted
  size_t line;            // the line countedTo is on, from 1
  bool crEndsLine;        // CR LF and a lone CR each end a line, as a browser counts them (-b)
  bool afterCr;           // with crEndsLine: the byte before countedTo was a CR, counted already
};

// Starts counting at the first byte of a document: lines end at line feeds.
inline void startLineCount(LineCount* count, const char* documentStart) {
  *count = LineCount{documentStart, 1, false, false};
}

// The same for the browser's reading, where CR LF, a lone CR and LF each end a line.
inline void startBrowserLineCount(LineCount* count, const char* documentStart) {
  *count = LineCount{documentStart, 1, true, false};
}

// The line of position. Positions asked for must not go backwards (tags come in order).
size_t lineAt(LineCount* count, const char* position);

// For a reader that moves or drops the bytes it holds: counts every line end before
// position (the first byte it keeps, or the end of what it drops), then moves the
// count's pointer by offset (the byte's new address minus its old one). Call it before
// the bytes move; lineAt works on the moved bytes afterwards.
void moveLineCount(LineCount* count, const char* position, ptrdiff_t offset);
