/*
 * Keeps a running line number by counting only the line ends between the last counted position and
 * a later one; an earlier position gets the current number.
 */
#include "links/output/line_count.h"

#include <cstring>

namespace {

// Every CR ends a line, and every LF but one right after a CR.
void countBrowserLines(LineCount* count, const char* p, const char* position) {
  const char* const start = p;
  for (const char* cr; (cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(position - p))));) {
    ++count->line;
    p = cr + 1;
  }
  for (p = start; const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(position - p)));) {
    // An LF that opens the stretch may follow a CR counted by the previous call: "\r", then "\n"
    // in the next, adds 1 and then 0.
    const bool afterCr = lf > start ? lf[-1] == '\r' : count->afterCr;
    if (!afterCr) ++count->line;
    p = lf + 1;
  }
  // Reads the byte before position, so the stretch must not be empty; lineAt's test ensures that.
  count->afterCr = position[-1] == '\r';
}

}  // namespace

size_t lineAt(LineCount* count, const char* position) {
  if (count->crEndsLine) {
    if (position > count->countedTo) {
      countBrowserLines(count, count->countedTo, position);
      count->countedTo = position;
    }
    return count->line;
  }
  const char* p = count->countedTo;
  while (p < position) {
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(position - p)));
    if (!lineEnd) break;
    ++count->line;
    p = lineEnd + 1;
  }
  if (position > count->countedTo) count->countedTo = position;
  return count->line;
}

void moveLineCount(LineCount* count, const char* position, ptrdiff_t offset) {
  // Counting comes before the shift, while countedTo and position still point into the same bytes.
  lineAt(count, position);
  count->countedTo += offset;
}
