// Where an archive's bytes come from: an open descriptor, or, for the in-process checks,
// bytes in memory handed over in pieces no larger than they choose.
#pragma once

#include <apr_errno.h>

#include <cstddef>
#include <cstdint>

struct ArchiveSource {
  int fd;  // -1: read from memory
  const char* memory;
  size_t memoryLength;
  size_t memoryRead;
  size_t pieceLimit;  // when not 0, no read returns more than this
  uint64_t offset;    // bytes read so far: the file offset of the next byte
  bool atEnd;
  uint64_t size;     // the bytes there are to read, when known (memory); 0 when not
  unsigned rewinds;  // times the source went back to read bytes again
};

// At most `want`, and no more than the bytes left and one, when they are known: a small
// archive needs no large blocks.
size_t roomFor(const ArchiveSource* source, size_t want);

ArchiveSource descriptorSource(int fd);
ArchiveSource memorySource(const char* bytes, size_t n, size_t pieceLimit);

// The next read starts at `offset` again: false for a source that cannot go back (a pipe).
bool rewindArchive(ArchiveSource* source, uint64_t offset);

// Up to n bytes into `to`; *got is 0 only at the end, which then sets atEnd.
apr_status_t readArchive(ArchiveSource* source, char* to, size_t n, size_t* got);
