#include "links/warc/archive_source.h"

#include <algorithm>
#include <cstring>

#include "links/scan/read_available.h"

ArchiveSource descriptorSource(int fd) { return ArchiveSource{fd, nullptr, 0, 0, 0, 0, false, 0}; }

ArchiveSource memorySource(const char* bytes, size_t n, size_t pieceLimit) {
  return ArchiveSource{-1, bytes, n, 0, pieceLimit, 0, false, n};
}

size_t roomFor(const ArchiveSource* source, size_t want) {
  if (!source->size) return want;
  const uint64_t left = source->size > source->offset ? source->size - source->offset : 0;
  return left + 1 < want ? static_cast<size_t>(left + 1) : want;
}

apr_status_t readArchive(ArchiveSource* source, char* to, size_t n, size_t* got) {
  *got = 0;
  if (source->atEnd || n == 0) return APR_SUCCESS;
  if (source->pieceLimit) n = std::min(n, source->pieceLimit);
  if (source->fd >= 0) {
    const apr_status_t status = readAvailable(source->fd, to, n, got);
    if (status != APR_SUCCESS) return status;
  } else {
    *got = std::min(n, source->memoryLength - source->memoryRead);
    if (*got) std::memcpy(to, source->memory + source->memoryRead, *got);
    source->memoryRead += *got;
  }
  if (*got == 0) source->atEnd = true;
  source->offset += *got;
  return APR_SUCCESS;
}
