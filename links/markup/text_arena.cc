#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "links/common/out_of_memory.h"
#include "links/markup/byte_class.h"
#include "links/markup/markup.h"
#include "links/markup/text_arena.h"

namespace {

// Stores the character of the "&" at p, or the "&" itself; returns where the copy goes on.
const char* copyReference(char** out, const char* p, const char* end) {
  const int c = decodeCharRef(&p, end);
  *(*out)++ = c < 0 ? '&' : static_cast<char>(c);
  return c < 0 ? p + 1 : p;
}

// Copies the slice replacing references; returns the bytes stored, never more than the slice.
size_t copyDecoded(char* out, const char* p, const char* end) {
  char* const start = out;
  while (p < end) {
    // Up to the next "&" in one block: most values hold none.
    const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
    const char* stop = amp ? amp : end;
    std::memcpy(out, p, static_cast<size_t>(stop - p));
    out += stop - p;
    if (!amp) break;
    p = copyReference(&out, amp, end);
  }
  return static_cast<size_t>(out - start);
}

// Copies in lower case up to the first NUL and unchanged after it, in one pass.
size_t copyLowered(char* out, const char* p, const char* end) {
  const size_t n = static_cast<size_t>(end - p);
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == '\0') {
      std::memcpy(out + i, p + i, n - i);
      break;
    }
    out[i] = lowerAscii(p[i]);
  }
  return n;
}

// Lower-cases stored bytes up to the first NUL among them.
void lowercaseStored(char* c, size_t n) {
  for (size_t i = 0; i < n && c[i]; ++i) c[i] = lowerAscii(c[i]);
}

// Stores the slice at out as the options say, without its NUL; returns the bytes stored.
size_t storeSlice(char* out, const char* sliceStart, const char* sliceEnd, unsigned options) {
  if (options == Lowercase) return copyLowered(out, sliceStart, sliceEnd);
  size_t n;
  if (options & DecodeReferences) {
    n = copyDecoded(out, sliceStart, sliceEnd);
  } else {
    n = static_cast<size_t>(sliceEnd - sliceStart);
    if (n > 0) std::memcpy(out, sliceStart, n);
  }
  if (options & Lowercase) lowercaseStored(out, n);
  return n;
}

}  // namespace

void growText(TextArena* arena, size_t needed) {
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

void initTextArena(TextArena* arena, char* ownerBlock, size_t ownerBlockSize) {
  arena->data = ownerBlock;
  arena->capacity = ownerBlockSize;
  arena->length = 0;
  arena->onHeap = 0;
}

void appendText(TextArena* arena, const char* sliceStart, const char* sliceEnd, unsigned options) {
  // Room for the whole slice even when decoding stores less, so the copy needs no checks.
  reserveText(arena, arena->length + static_cast<size_t>(sliceEnd - sliceStart));
  arena->length += storeSlice(arena->data + arena->length, sliceStart, sliceEnd, options);
  reserveText(arena, arena->length + 1);
  arena->data[arena->length++] = '\0';
}

void releaseTextArena(TextArena* arena) {
  if (arena->onHeap) std::free(arena->data);
  arena->data = nullptr;
  arena->capacity = 0;
  arena->length = 0;
  arena->onHeap = 0;
}

void initAttributeArray(AttributeArray* array, MarkupAttribute* ownerBlock, size_t ownerBlockSize) {
  *array = AttributeArray{ownerBlock, ownerBlockSize, 0};
}

void growAttributes(AttributeArray* array, size_t needed) {
  size_t capacity = array->capacity;
  while (capacity < needed) {
    if (capacity > SIZE_MAX / 2 / sizeof(MarkupAttribute)) exitOutOfMemory();
    capacity *= 2;
  }
  MarkupAttribute* grown;
  if (!array->onHeap) {
    grown = static_cast<MarkupAttribute*>(std::malloc(capacity * sizeof(MarkupAttribute)));
    if (!grown) exitOutOfMemory();
    std::memcpy(grown, array->records, array->capacity * sizeof(MarkupAttribute));
    array->onHeap = 1;
  } else {
    grown = static_cast<MarkupAttribute*>(std::realloc(array->records, capacity * sizeof(MarkupAttribute)));
    if (!grown) exitOutOfMemory();
  }
  array->records = grown;
  array->capacity = capacity;
}

void releaseAttributeArray(AttributeArray* array) {
  if (array->onHeap) std::free(array->records);
  *array = AttributeArray{nullptr, 0, 0};
}
