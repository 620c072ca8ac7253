// Where each member (a gzip member, a zstd frame) of a compressed archive begins, in the
// decompressed stream and in the file: damage is reported at the member that holds it.
#pragma once

#include <cstddef>
#include <cstdint>

struct MemberMark {
  uint64_t streamOffset;
  uint64_t fileOffset;
};

struct MemberMarks {
  MemberMark* marks;  // the members whose output may still be asked for, in order
  size_t count;
  size_t capacity;
};

void addMemberMark(MemberMarks* marks, uint64_t streamOffset, uint64_t fileOffset);

// The file offset of the member whose output holds the stream offset (`otherwise` when no
// member is marked); the marks of members wholly before it are dropped, as nothing earlier
// will be asked for.
uint64_t memberAt(MemberMarks* marks, uint64_t streamOffset, uint64_t otherwise);

// The member that begins after streamOffset and at or before `limit`, the first one; false when none does.
bool memberStartAfter(const MemberMarks* marks, uint64_t streamOffset, uint64_t limit, uint64_t* start);

// Only the member holding `keep` and those from the one holding `from` on are asked for
// again: the marks between go, so a record of many members costs no memory a member.
void forgetMembersBetween(MemberMarks* marks, uint64_t keep, uint64_t from);

// A member begins at this stream offset.
bool memberStartsAt(const MemberMarks* marks, uint64_t streamOffset);

void releaseMemberMarks(MemberMarks* marks);
