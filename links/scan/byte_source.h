// Where -b takes a document's bytes from, so that it can read them again from the first
// when a late <meta> names another encoding: a file from the offset it started at, a pipe
// from the bytes it gave, held from its start up to kHeldForRereading.
#pragma once

#include <apr_errno.h>
#include <sys/types.h>

#include <cstddef>

// How much of a pipe is held; past it the first reading stands.
constexpr size_t kHeldForRereading = size_t{4} << 20;

struct ByteSource {
  int fd;
  off_t start;      // a file's offset where the document starts; -1 on a pipe
  bool holding;     // a pipe's bytes are still kept, no more than kHeldForRereading of them
  char* held;       // on the heap, or null
  size_t heldLength;
  size_t heldCapacity;
  size_t replayed;  // of held, those handed out again; heldLength when none are due
};

ByteSource openByteSource(int fd);
void closeByteSource(ByteSource* source);

// Up to n bytes into `to`, *got 0 only at the end, as readAvailable reads them: the held
// bytes first after a rewind, then the descriptor's.
apr_status_t readSource(ByteSource* source, char* to, size_t n, size_t* got);

// Nothing more is held and what was is let go: the encoding is settled.
void stopHolding(ByteSource* source);

// True while rewindSource can go back to the document's first byte.
bool canReadAgain(const ByteSource& source);

// Back to the first byte: the file's offset, or the held bytes, which are then handed out
// once and no longer kept. False when neither is at hand, or the file's seek failed.
bool rewindSource(ByteSource* source);
