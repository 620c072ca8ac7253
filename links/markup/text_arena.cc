#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "markup.h"
#include "out_of_memory.h"

namespace {

// Makes room for `needed` bytes from data on. After it offsets stay valid and data may have moved.
void reserve(TextArena* arena, size_t needed) {
  if (arena->capacity >= needed) return;
  size_t capacity = arena->capacity;
  while (capacity < needed) {
    if (capacity > SIZE_MAX / 2) exitOutOfMemory();
    capacity *= 2;
  }
  char* storage;
  if (!arena->onHeap) {
    storage = static_cast<char*>(std::malloc(capacity));
    if (!storage) exitOutOfMemory();
    std::memcpy(storage, arena->data, arena->capacity);
    arena->onHeap = 1;
  } else {
    storage = static_cast<char*>(std::realloc(arena->data, capacity));
    if (!storage) exitOutOfMemory();
  }
  arena->data = storage;
  arena->capacity = capacity;
}

// Copies the slice replacing references; returns the bytes stored, never more than the slice.
size_t copyDecoded(char* out, const char* p, const char* end) {
  char* const start = out;
  while (p < end) {
    // Most values hold no "&": copy up to the next one in a block.
    const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
    const char* stop = amp ? amp : end;
    std::memcpy(out, p, static_cast<size_t>(stop - p));
    out += stop - p;
    if (!amp) break;
    p = amp;
    const int c = decodeCharRef(&p, end);
    if (c < 0) {
      *out++ = '&';
      ++p;
    } else {
      *out++ = static_cast<char>(c);
    }
  }
  return static_cast<size_t>(out - start);
}

}  // namespace

void initTextArena(TextArena* arena, char* ownerBlock, size_t ownerBlockSize) {
  arena->data = ownerBlock;
  arena->capacity = ownerBlockSize;
  arena->length = 0;
  arena->onHeap = 0;
}

void appendText(TextArena* arena, const char* sliceStart, const char* sliceEnd, unsigned options) {
  const size_t start = arena->length;
  const size_t n = static_cast<size_t>(sliceEnd - sliceStart);
  // Room for the whole slice even when decoding stores less, so the copy needs no checks.
  reserve(arena, start + n);
  char* out = arena->data + start;
  size_t stored = n;
  if (options & DecodeReferences) {
    stored = copyDecoded(out, sliceStart, sliceEnd);
  } else if (n > 0) {
    std::memcpy(out, sliceStart, n);
  }
  arena->length = start + stored;
  reserve(arena, arena->length + 1);
  arena->data[arena->length++] = '\0';
  if (options & Lowercase) {
    // Only A to Z change, as tolower does in the default locale that we never leave.
    for (char* c = arena->data + start; *c; ++c) {
      if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c + ('a' - 'A'));
    }
  }
}

void releaseTextArena(TextArena* arena) {
  if (arena->onHeap) std::free(arena->data);
  arena->data = nullptr;
  arena->capacity = 0;
  arena->length = 0;
  arena->onHeap = 0;
}
