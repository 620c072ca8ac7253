#include "links/output/line_count.h"

#include <cstring>

size_t lineAt(LineCount* count, const char* position) {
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
  lineAt(count, position);
  count->countedTo += offset;
}
