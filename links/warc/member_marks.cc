#include "links/warc/member_marks.h"

#include <cstdlib>
#include <cstring>

#include "links/common/out_of_memory.h"

namespace {

// The last mark at or before the stream offset; 0 when none is.
size_t holding(const MemberMarks* marks, uint64_t streamOffset) {
  size_t low = 0;
  size_t high = marks->count;
  while (high - low > 1) {
    const size_t middle = low + (high - low) / 2;
    if (marks->marks[middle].streamOffset <= streamOffset) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace

void addMemberMark(MemberMarks* marks, uint64_t streamOffset, uint64_t fileOffset) {
  if (marks->count == marks->capacity) {
    const size_t capacity = marks->capacity ? marks->capacity * 2 : 16;
    auto* grown = static_cast<MemberMark*>(std::realloc(marks->marks, capacity * sizeof(MemberMark)));
    if (!grown) exitOutOfMemory();
    marks->marks = grown;
    marks->capacity = capacity;
  }
  marks->marks[marks->count++] = MemberMark{streamOffset, fileOffset};
}

uint64_t memberAt(MemberMarks* marks, uint64_t streamOffset, uint64_t otherwise) {
  if (!marks->count) return otherwise;
  const size_t last = holding(marks, streamOffset);
  if (last) {
    std::memmove(marks->marks, marks->marks + last, (marks->count - last) * sizeof(MemberMark));
    marks->count -= last;
  }
  return marks->marks[0].fileOffset;
}

bool memberStartAfter(const MemberMarks* marks, uint64_t streamOffset, uint64_t limit, uint64_t* start) {
  if (!marks->count) return false;
  size_t next = holding(marks, streamOffset);
  if (marks->marks[next].streamOffset <= streamOffset) ++next;
  if (next == marks->count || marks->marks[next].streamOffset > limit) return false;
  *start = marks->marks[next].streamOffset;
  return true;
}

void forgetMembersBetween(MemberMarks* marks, uint64_t keep, uint64_t from) {
  if (marks->count < 2) return;
  const size_t first = holding(marks, keep) + 1;
  const size_t last = holding(marks, from);
  if (last <= first) return;
  std::memmove(marks->marks + first, marks->marks + last, (marks->count - last) * sizeof(MemberMark));
  marks->count -= last - first;
}

bool memberStartsAt(const MemberMarks* marks, uint64_t streamOffset) {
  return marks->count && marks->marks[holding(marks, streamOffset)].streamOffset == streamOffset;
}

void releaseMemberMarks(MemberMarks* marks) {
  std::free(marks->marks);
  *marks = MemberMarks{nullptr, 0, 0};
}
