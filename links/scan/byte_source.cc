#include "links/scan/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "links/common/out_of_memory.h"
#include "links/scan/read_available.h"

namespace {

void dropHeld(ByteSource* source) {
  std::free(source->held);
  source->held = nullptr;
  source->heldLength = 0;
  source->heldCapacity = 0;
  source->replayed = 0;
}

// Kept while the whole start fits the bound, in room that doubles: a pipe read a few bytes
// at a time costs copies by its length, not by its reads.
void holdBytes(ByteSource* source, const char* bytes, size_t n) {
  if (!source->holding || n == 0) return;
  const size_t needed = source->heldLength + n;
  if (needed > kHeldForRereading) {
    source->holding = false;
    dropHeld(source);
    return;
  }
  if (needed > source->heldCapacity) {
    const size_t capacity = std::min(kHeldForRereading, std::max(needed, 2 * source->heldCapacity));
    char* const grown = static_cast<char*>(std::realloc(source->held, capacity));
    if (!grown) exitOutOfMemory();
    source->held = grown;
    source->heldCapacity = capacity;
  }
  std::memcpy(source->held + source->heldLength, bytes, n);
  source->heldLength = needed;
  source->replayed = needed;
}

}  // namespace

ByteSource openByteSource(int fd) {
  const off_t start = lseek(fd, 0, SEEK_CUR);
  return ByteSource{fd, start, start < 0, nullptr, 0, 0, 0};
}

void closeByteSource(ByteSource* source) { dropHeld(source); }

apr_status_t readSource(ByteSource* source, char* to, size_t n, size_t* got) {
  if (source->replayed < source->heldLength) {
    *got = std::min(n, source->heldLength - source->replayed);
    std::memcpy(to, source->held + source->replayed, *got);
    source->replayed += *got;
    return APR_SUCCESS;
  }
  const apr_status_t status = readAvailable(source->fd, to, n, got);
  if (status == APR_SUCCESS) holdBytes(source, to, *got);
  return status;
}

void stopHolding(ByteSource* source) {
  if (!source->holding) return;
  source->holding = false;
  dropHeld(source);
}

bool canReadAgain(const ByteSource& source) { return source.start >= 0 || source.holding; }

bool rewindSource(ByteSource* source) {
  if (source->start >= 0) return lseek(source->fd, source->start, SEEK_SET) == source->start;
  if (!source->holding) return false;
  source->holding = false;
  source->replayed = 0;
  return true;
}
