// The archive's bytes (a gzip file's decompressed) from the first one a record still needs.
#pragma once

#include <cstddef>
#include <cstdint>

struct HeldBytes {
  char* bytes;
  size_t capacity;
  size_t start;     // the first byte still needed
  size_t end;       // past the last byte held
  uint64_t origin;  // the stream offset of bytes[0]: a plain file's offset, or one in the decompressed stream
};

// Room for at least `room` bytes after end: the needed bytes move to the front, and the block
// doubles while that is not enough.
char* reserveHeld(HeldBytes* held, size_t room);

void releaseHeld(HeldBytes* held);

inline size_t heldLength(const HeldBytes* held) { return held->end - held->start; }
inline uint64_t heldOffset(const HeldBytes* held, size_t at) { return held->origin + at; }
