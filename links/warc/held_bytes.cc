#include "links/warc/held_bytes.h"

#include <cstdlib>
#include <cstring>

#include "links/common/out_of_memory.h"

char* reserveHeld(HeldBytes* held, size_t room) {
  // Nothing needed: the next bytes go to the front again, so a run touches only the pages its largest record needs.
  if (held->start == held->end) {
    held->origin += held->start;
    held->start = held->end = 0;
  }
  if (held->capacity - held->end >= room) return held->bytes + held->end;
  const size_t kept = held->end - held->start;
  if (held->start) {
    std::memmove(held->bytes, held->bytes + held->start, kept);
    held->origin += held->start;
    held->start = 0;
    held->end = kept;
  }
  if (held->capacity - kept >= room) return held->bytes + held->end;
  if (room > SIZE_MAX / 4 || kept > SIZE_MAX / 4) exitOutOfMemory();
  size_t capacity = held->capacity ? held->capacity : size_t{64} << 10;
  while (capacity - kept < room) capacity *= 2;
  char* grown = static_cast<char*>(std::realloc(held->bytes, capacity));
  if (!grown) exitOutOfMemory();
  held->bytes = grown;
  held->capacity = capacity;
  return held->bytes + held->end;
}

void releaseHeld(HeldBytes* held) {
  std::free(held->bytes);
  *held = HeldBytes{nullptr, 0, 0, 0, 0};
}
