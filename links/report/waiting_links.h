// Under -R, the links that come before the document's first base tag wait for it: their
// records are kept here, in document order, until the base is known. Up to a bound they
// stay in memory; past it they go to a temporary file, so that memory stays flat however
// many links a page without a base holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct WaitingLinks {
  char* bytes;  // heap memory: the file name, then each record, its lengths first
  size_t used;
  size_t capacity;
  size_t nameLength;  // the file name's bytes at the start of bytes, its NUL included
  size_t bound;       // the records held in memory before they are spilled
  std::FILE* spill;   // tmpfile(), opened at the first spill and reused by the next documents
  uint64_t spilled;   // bytes of whole records in spill
  char* readBack;     // records read back from spill
  size_t readBackCapacity;
};

// One link as the reporter writes it, and as it waits. Its strings go by their lengths: none
// of them needs a NUL after it, and none is looked for. A tag's and an attribute's name are
// a table's few bytes, under 4 GiB.
struct LinkRecord {
  size_t line;
  const char* tagName;
  size_t tagLength;
  const char* attribute;
  size_t attributeLength;
  const char* value;  // the value as found, before the whitespace rule; length bytes
  size_t length;
};

// Where reading the records back stands.
struct WaitingCursor {
  uint64_t inSpill;  // bytes of spill's records handed out
  size_t inMemory;   // offset in bytes
  size_t readFrom;   // the records read back from spill and not yet handed out, in readBack
  size_t readTo;
};

// How much of the temporary file is read back at a time.
constexpr size_t kWaitingReadBlock = size_t{1} << 16;

// Records held in memory before they go to the temporary file, unless a run says otherwise.
constexpr size_t kWaitingLinksInMemory = size_t{1} << 20;

// Keeps one record. The file name is copied with the first record of each document.
void addWaitingLink(WaitingLinks* waiting, const char* fileName, const LinkRecord& link);

bool hasWaitingLinks(const WaitingLinks* waiting);

// The file name the records were kept under, and its length.
const char* waitingFileName(const WaitingLinks* waiting);
size_t waitingFileNameLength(const WaitingLinks* waiting);

// The next record (cursor zeroed for the first), in the order they came; false past the
// last. Its strings stay valid until the next call.
bool nextWaitingLink(WaitingLinks* waiting, WaitingCursor* cursor, LinkRecord* link);

// Forgets the records, keeping the memory and the temporary file for the next document.
void clearWaitingLinks(WaitingLinks* waiting);

void releaseWaitingLinks(WaitingLinks* waiting);
