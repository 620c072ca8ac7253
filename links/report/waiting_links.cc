#include "links/report/waiting_links.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "links/common/out_of_memory.h"

namespace {

char* room(WaitingLinks* waiting, size_t n) {
  if (n > SIZE_MAX / 4 - waiting->used) exitOutOfMemory();
  if (waiting->used + n > waiting->capacity) {
    size_t capacity = waiting->capacity ? waiting->capacity : 4096;
    while (capacity < waiting->used + n) capacity *= 2;
    char* grown = static_cast<char*>(std::realloc(waiting->bytes, capacity));
    if (!grown) exitOutOfMemory();
    waiting->bytes = grown;
    waiting->capacity = capacity;
  }
  char* at = waiting->bytes + waiting->used;
  waiting->used += n;
  return at;
}

void addBytes(WaitingLinks* waiting, const void* bytes, size_t n) { std::memcpy(room(waiting, n), bytes, n); }

// A string with its NUL, so that it reads back in place.
void addString(WaitingLinks* waiting, const char* s) { addBytes(waiting, s, std::strlen(s) + 1); }

size_t readSize(const char* at) {
  size_t n = 0;
  std::memcpy(&n, at, sizeof n);
  return n;
}

}  // namespace

void addWaitingLink(WaitingLinks* waiting, const char* fileName, const WaitingLink& link) {
  if (waiting->used == 0) addString(waiting, fileName);
  addBytes(waiting, &link.line, sizeof link.line);
  addBytes(waiting, &link.length, sizeof link.length);
  addString(waiting, link.tagName);
  addString(waiting, link.attribute);
  addBytes(waiting, link.value, link.length);
}

bool hasWaitingLinks(const WaitingLinks* waiting) { return waiting->used > 0; }

const char* waitingFileName(const WaitingLinks* waiting) { return waiting->bytes; }

bool nextWaitingLink(const WaitingLinks* waiting, size_t* offset, WaitingLink* link) {
  if (*offset == 0) *offset = std::strlen(waiting->bytes) + 1;
  if (*offset >= waiting->used) return false;
  const char* at = waiting->bytes + *offset;
  link->line = readSize(at);
  link->length = readSize(at + sizeof(size_t));
  at += 2 * sizeof(size_t);
  link->tagName = at;
  at += std::strlen(at) + 1;
  link->attribute = at;
  at += std::strlen(at) + 1;
  link->value = at;
  at += link->length;
  *offset = static_cast<size_t>(at - waiting->bytes);
  return true;
}

void clearWaitingLinks(WaitingLinks* waiting) { waiting->used = 0; }

void releaseWaitingLinks(WaitingLinks* waiting) {
  std::free(waiting->bytes);
  *waiting = WaitingLinks{nullptr, 0, 0};
}
