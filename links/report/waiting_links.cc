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

// A record: a head, then its tag's name, its attribute's name and its value one after
// another. The head is one 64-bit word where the fields fit it (the line in 24 bits, the
// value's length in 24, the names' in 8 and 7: every record of an ordinary page, whose line
// is 0 without labels), else that word's top bit alone and the four fields in full after it.
// A page of a million links spills two thirds of what a head of full fields made it spill.
constexpr uint64_t kFullHead = uint64_t{1} << 63;
constexpr size_t kShortHeadBytes = sizeof(uint64_t);
constexpr size_t kFullHeadBytes = sizeof(uint64_t) + 2 * sizeof(uint64_t) + 2 * sizeof(uint32_t);
constexpr size_t kMostHeadBytes = kFullHeadBytes;

bool fitsShortHead(const LinkRecord& link) {
  return link.line < (size_t{1} << 24) && link.length < (size_t{1} << 24) && link.tagLength < 256 &&
         link.attributeLength < 128;
}

size_t headBytes(const LinkRecord& link) { return fitsShortHead(link) ? kShortHeadBytes : kFullHeadBytes; }

char* putHead(char* at, const LinkRecord& link) {
  if (fitsShortHead(link)) {
    const uint64_t head = uint64_t{link.line} | uint64_t{link.length} << 24 | uint64_t{link.tagLength} << 48 |
                          uint64_t{link.attributeLength} << 56;
    std::memcpy(at, &head, sizeof head);
    return at + kShortHeadBytes;
  }
  if (link.tagLength > UINT32_MAX || link.attributeLength > UINT32_MAX) exitOutOfMemory();
  const uint64_t fields[3] = {kFullHead, link.line, link.length};
  const uint32_t names[2] = {static_cast<uint32_t>(link.tagLength), static_cast<uint32_t>(link.attributeLength)};
  std::memcpy(at, fields, sizeof fields);
  std::memcpy(at + sizeof fields, names, sizeof names);
  return at + kFullHeadBytes;
}

// A record's fields from the held bytes [at, end), its strings pointing there: its whole
// size, or 0 when end cuts its head or its strings; *need the bytes it takes whole, as far
// as its head tells (kMostHeadBytes while the head is cut).
size_t readRecord(const char* at, const char* end, LinkRecord* link, size_t* need) {
  const size_t held = static_cast<size_t>(end - at);
  *need = kMostHeadBytes;
  if (held < kShortHeadBytes) return 0;
  uint64_t head = 0;
  std::memcpy(&head, at, sizeof head);
  size_t headSize = kShortHeadBytes;
  if (!(head & kFullHead)) {
    link->line = static_cast<size_t>(head & 0xFFFFFF);
    link->length = static_cast<size_t>((head >> 24) & 0xFFFFFF);
    link->tagLength = static_cast<size_t>((head >> 48) & 0xFF);
    link->attributeLength = static_cast<size_t>(head >> 56);
  } else {
    if (held < kFullHeadBytes) return 0;
    uint64_t fields[3];
    uint32_t names[2];
    std::memcpy(fields, at, sizeof fields);
    std::memcpy(names, at + sizeof fields, sizeof names);
    link->line = static_cast<size_t>(fields[1]);
    link->length = static_cast<size_t>(fields[2]);
    link->tagLength = names[0];
    link->attributeLength = names[1];
    headSize = kFullHeadBytes;
  }
  const size_t size = headSize + link->tagLength + link->attributeLength + link->length;
  *need = size;
  if (size > held) return 0;
  link->tagName = at + headSize;
  link->attribute = link->tagName + link->tagLength;
  link->value = link->attribute + link->attributeLength;
  return size;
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

}  // namespace

void addWaitingLink(WaitingLinks* waiting, const char* fileName, const LinkRecord& link) {
  if (waiting->bound == 0) waiting->bound = kWaitingLinksInMemory;
  if (waiting->used == 0) {
    waiting->nameLength = std::strlen(fileName) + 1;
    addBytes(waiting, fileName, waiting->nameLength);
  }
  // One reservation for the whole record: each link of a page without a base passes here,
  // and mostly finds the room there.
  const size_t size = headBytes(link) + link.tagLength + link.attributeLength + link.length;
  char* at = nullptr;
  if (size <= waiting->capacity - waiting->used) {
    at = waiting->bytes + waiting->used;
    waiting->used += size;
  } else {
    at = room(waiting, size);
  }
  at = putHead(at, link);
  // The names are a few bytes each: copied by a byte loop, done before a call has set up.
  for (size_t i = 0; i < link.tagLength; ++i) at[i] = link.tagName[i];
  at += link.tagLength;
  for (size_t i = 0; i < link.attributeLength; ++i) at[i] = link.attribute[i];
  std::memcpy(at + link.attributeLength, link.value, link.length);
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
      const char* const at = waiting->readBack + cursor->readFrom;
      // Room for the record whole: its head says how much once the head is in.
      size_t need = kMostHeadBytes;
      size = held ? readRecord(at, at + held, link, &need) : 0;
      if (size) break;
      // Before the first block there is no room yet, and nothing to move.
      if (held != 0) std::memmove(waiting->readBack, waiting->readBack + cursor->readFrom, held);
      cursor->readFrom = 0;
      cursor->readTo = held;
      const uint64_t left = waiting->spilled - cursor->inSpill - held;
      waiting->readBack =
          grow(waiting->readBack, &waiting->readBackCapacity, need > kWaitingReadBlock ? need : kWaitingReadBlock);
      const size_t room = waiting->readBackCapacity - held;
      const size_t n = left < room ? static_cast<size_t>(left) : room;
      // A record that cannot be read back is a record lost: the run ends as running out of
      // memory ends it, with what was written before.
      if (n == 0 || std::fread(waiting->readBack + held, 1, n, waiting->spill) != n) exitOutOfMemory();
      cursor->readTo = held + n;
    }
    cursor->readFrom += size;
    cursor->inSpill += size;
    return true;
  }
  if (cursor->inMemory == 0) cursor->inMemory = waiting->nameLength;
  if (cursor->inMemory >= waiting->used) return false;
  const char* const at = waiting->bytes + cursor->inMemory;
  // The records in memory are whole.
  size_t need = 0;
  const size_t size = readRecord(at, waiting->bytes + waiting->used, link, &need);
  cursor->inMemory += size;
  return size > 0;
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
