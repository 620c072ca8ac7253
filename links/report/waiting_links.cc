#include "links/report/waiting_links.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "links/common/out_of_memory.h"

namespace {

char* grow(char* bytes, size_t* capacity, size_t need) {
  if (need > SIZE_MAX / 4) exitOutOfMemory();
  if (need <= *capacity) return bytes;
  size_t grown = *capacity ? *capacity : 4096;
  while (grown < need) grown *= 2;
  char* const moved = static_cast<char*>(std::realloc(bytes, grown));
  if (!moved) exitOutOfMemory();
  *capacity = grown;
  return moved;
}

char* room(WaitingLinks* waiting, size_t n) {
  if (n > SIZE_MAX / 4 - waiting->used) exitOutOfMemory();
  waiting->bytes = grow(waiting->bytes, &waiting->capacity, waiting->used + n);
  char* at = waiting->bytes + waiting->used;
  waiting->used += n;
  return at;
}

void addBytes(WaitingLinks* waiting, const void* bytes, size_t n) { std::memcpy(room(waiting, n), bytes, n); }

// A record: its line and its value's length, the lengths of its tag's and attribute's names
// in 32 bits each, then the three strings' bytes one after another.
constexpr size_t kRecordHead = 2 * sizeof(size_t) + 2 * sizeof(uint32_t);

size_t readSize(const char* at) {
  size_t n = 0;
  std::memcpy(&n, at, sizeof n);
  return n;
}

uint32_t readLength(const char* at) {
  uint32_t n = 0;
  std::memcpy(&n, at, sizeof n);
  return n;
}

// A whole record's bytes, from its head.
size_t recordSize(const char* at) {
  return kRecordHead + readSize(at + sizeof(size_t)) + readLength(at + 2 * sizeof(size_t)) +
         readLength(at + 2 * sizeof(size_t) + sizeof(uint32_t));
}

// The records in memory to the end of the temporary file. Where there is no file or it
// cannot be written, they stay in memory: a link is never lost for want of disk.
void spill(WaitingLinks* waiting) {
  if (!waiting->spill) {
    waiting->spill = std::tmpfile();
    if (!waiting->spill) {
      waiting->bound = SIZE_MAX;
      return;
    }
  }
  const size_t n = waiting->used - waiting->nameLength;
  if (std::fseek(waiting->spill, static_cast<long>(waiting->spilled), SEEK_SET) != 0 ||
      std::fwrite(waiting->bytes + waiting->nameLength, 1, n, waiting->spill) != n ||
      std::fflush(waiting->spill) != 0) {
    waiting->bound = SIZE_MAX;
    return;
  }
  waiting->spilled += n;
  waiting->used = waiting->nameLength;
}

// One record's fields, from its first byte.
void readFields(const char* at, LinkRecord* link) {
  link->line = readSize(at);
  link->length = readSize(at + sizeof(size_t));
  link->tagLength = readLength(at + 2 * sizeof(size_t));
  link->attributeLength = readLength(at + 2 * sizeof(size_t) + sizeof(uint32_t));
  link->tagName = at + kRecordHead;
  link->attribute = link->tagName + link->tagLength;
  link->value = link->attribute + link->attributeLength;
}

}  // namespace

void addWaitingLink(WaitingLinks* waiting, const char* fileName, const LinkRecord& link) {
  if (waiting->bound == 0) waiting->bound = kWaitingLinksInMemory;
  if (waiting->used == 0) {
    waiting->nameLength = std::strlen(fileName) + 1;
    addBytes(waiting, fileName, waiting->nameLength);
  }
  if (link.tagLength > UINT32_MAX || link.attributeLength > UINT32_MAX) exitOutOfMemory();
  const auto tagLength = static_cast<uint32_t>(link.tagLength);
  const auto attributeLength = static_cast<uint32_t>(link.attributeLength);
  // One reservation for the whole record: each link of a page without a base passes here,
  // and mostly finds the room there.
  const size_t size = kRecordHead + tagLength + attributeLength + link.length;
  char* at = nullptr;
  if (size <= waiting->capacity - waiting->used) {
    at = waiting->bytes + waiting->used;
    waiting->used += size;
  } else {
    at = room(waiting, size);
  }
  std::memcpy(at, &link.line, sizeof link.line);
  std::memcpy(at + sizeof(size_t), &link.length, sizeof link.length);
  std::memcpy(at + 2 * sizeof(size_t), &tagLength, sizeof tagLength);
  std::memcpy(at + 2 * sizeof(size_t) + sizeof(uint32_t), &attributeLength, sizeof attributeLength);
  at += kRecordHead;
  // The names are a few bytes each: copied by a byte loop, done before a call has set up.
  for (uint32_t i = 0; i < tagLength; ++i) at[i] = link.tagName[i];
  at += tagLength;
  for (uint32_t i = 0; i < attributeLength; ++i) at[i] = link.attribute[i];
  std::memcpy(at + attributeLength, link.value, link.length);
  if (waiting->used - waiting->nameLength > waiting->bound) spill(waiting);
}

bool hasWaitingLinks(const WaitingLinks* waiting) { return waiting->used > 0; }

const char* waitingFileName(const WaitingLinks* waiting) { return waiting->bytes; }

size_t waitingFileNameLength(const WaitingLinks* waiting) { return waiting->nameLength - 1; }

bool nextWaitingLink(WaitingLinks* waiting, WaitingCursor* cursor, LinkRecord* link) {
  if (cursor->inSpill < waiting->spilled) {
    if (cursor->inSpill == 0) {
      std::fseek(waiting->spill, 0, SEEK_SET);
      cursor->readFrom = cursor->readTo = 0;
    }
    // The file is read back a block at a time; a record the block cuts is moved to its
    // start and the rest read after it, as many times as its size asks.
    size_t size = 0;
    for (;;) {
      const size_t held = cursor->readTo - cursor->readFrom;
      size = held >= kRecordHead ? recordSize(waiting->readBack + cursor->readFrom) : 0;
      if (held >= kRecordHead && held >= size) break;
      // Before the first block there is no room yet, and nothing to move.
      if (held != 0) std::memmove(waiting->readBack, waiting->readBack + cursor->readFrom, held);
      cursor->readFrom = 0;
      cursor->readTo = held;
      const uint64_t left = waiting->spilled - cursor->inSpill - held;
      waiting->readBack =
          grow(waiting->readBack, &waiting->readBackCapacity, size > kWaitingReadBlock ? size : kWaitingReadBlock);
      const size_t room = waiting->readBackCapacity - held;
      const size_t n = left < room ? static_cast<size_t>(left) : room;
      // A record that cannot be read back is a record lost: the run ends as running out of
      // memory ends it, with what was written before.
      if (n == 0 || std::fread(waiting->readBack + held, 1, n, waiting->spill) != n) exitOutOfMemory();
      cursor->readTo = held + n;
    }
    readFields(waiting->readBack + cursor->readFrom, link);
    cursor->readFrom += size;
    cursor->inSpill += size;
    return true;
  }
  if (cursor->inMemory == 0) cursor->inMemory = waiting->nameLength;
  if (cursor->inMemory >= waiting->used) return false;
  const char* const at = waiting->bytes + cursor->inMemory;
  cursor->inMemory += recordSize(at);
  readFields(at, link);
  return true;
}

void clearWaitingLinks(WaitingLinks* waiting) {
  waiting->used = 0;
  waiting->spilled = 0;
}

void releaseWaitingLinks(WaitingLinks* waiting) {
  std::free(waiting->bytes);
  std::free(waiting->readBack);
  if (waiting->spill) std::fclose(waiting->spill);
  *waiting = WaitingLinks{};
}
