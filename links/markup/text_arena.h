// The scanner's copies: names and values into the text arena, attribute records into
// their array. Nothing else in the scanner allocates or copies document bytes.
#pragma once

#include <cstddef>
#include <cstring>

#include "links/markup/byte_class.h"

// Consecutive NUL-terminated strings addressed by offset: any append may move
// data, so callers keep offsets and turn them into addresses after the last append.
struct TextArena {
  char* data;
  size_t capacity;
  size_t length;
  int onHeap;  // 0 while data is the owner's block, 1 once it is heap memory of our own
};

enum TextOptions : unsigned {
  Lowercase = 1,
  DecodeReferences = 2,
};

// Starts an arena in the owner's block, which must outlive the arena.
void initTextArena(TextArena* arena, char* ownerBlock, size_t ownerBlockSize);

// Appends [sliceStart, sliceEnd) plus a NUL at offset arena->length. After it every
// offset stays valid; addresses into data do not.
void appendText(TextArena* arena, const char* sliceStart, const char* sliceEnd, unsigned options);

// Makes room for `needed` bytes from data on, doubling the capacity as often as it
// takes. After it offsets stay valid; data may have moved.
void growText(TextArena* arena, size_t needed);
inline void reserveText(TextArena* arena, size_t needed) {
  if (arena->capacity < needed) growText(arena, needed);
}

// Frees heap storage, if any. The arena must be initialised again before reuse.
void releaseTextArena(TextArena* arena);

// appendText with Lowercase for a name the caller has reserved n + 1 bytes for: name
// bytes are never NUL, so no test for one.
inline void appendName(TextArena* arena, const char* p, size_t n) {
  char* out = arena->data + arena->length;
  for (size_t i = 0; i < n; ++i) out[i] = kLowerAscii.of[static_cast<unsigned char>(p[i])];
  out[n] = '\0';
  arena->length += n + 1;
}

// appendText with DecodeReferences for a value the caller has reserved n + 1 bytes for,
// inline for the common value without "&": a byte loop for short values, the library's for longer ones.
inline void appendValue(TextArena* arena, const char* p, size_t n) {
  constexpr size_t kShort = 16;
  char* out = arena->data + arena->length;
  size_t i = 0;
  if (n < kShort) {
    while (i < n && p[i] != '&') {
      out[i] = p[i];
      ++i;
    }
  } else if (!std::memchr(p, '&', n)) {
    std::memcpy(out, p, n);
    i = n;
  }
  if (i < n) {
    // Reserved already, so appendText does not grow.
    appendText(arena, p, p + n, DecodeReferences);
    return;
  }
  out[n] = '\0';
  arena->length += n + 1;
}

struct MarkupAttribute;

// The attribute records of the tag being read: first the owner's block, then the heap.
struct AttributeArray {
  MarkupAttribute* records;
  size_t capacity;
  int onHeap;
};

void initAttributeArray(AttributeArray* array, MarkupAttribute* ownerBlock, size_t ownerBlockSize);

// Makes room for `needed` records, keeping those there are.
void growAttributes(AttributeArray* array, size_t needed);
inline void reserveAttributes(AttributeArray* array, size_t needed) {
  if (array->capacity < needed) growAttributes(array, needed);
}

void releaseAttributeArray(AttributeArray* array);
