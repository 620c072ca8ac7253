#include "load_document.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "markup/out_of_memory.h"

namespace {

constexpr size_t kUnknownSizeBlock = 64 * 1024;
constexpr size_t kHugePage = 2 * 1024 * 1024;
// Below this the page faults of a heap block cost less than setting up a mapping.
constexpr size_t kMappedFrom = 4 * kHugePage;

Document mapHugePages(size_t capacity) {
  const size_t rounded = (capacity + kHugePage - 1) / kHugePage * kHugePage;
  void* raw = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return Document{nullptr, 0, 0, false};
  // Huge pages need an aligned start: trim the mapping to the aligned part.
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + rounded;
  const uintptr_t mappedEnd = start + rounded + kHugePage;
  if (mappedEnd > tail) munmap(reinterpret_cast<void*>(tail), mappedEnd - tail);
  char* bytes = reinterpret_cast<char*>(aligned);
  // Only advice: where the kernel has no huge pages to give, 4 KiB pages serve as before.
  madvise(bytes, rounded, MADV_HUGEPAGE);
  return Document{bytes, 0, rounded, true};
}

// Large files go to an anonymous mapping on huge pages, where one fault brings in 2 MiB
// rather than 4 KiB (most of a big read's cost).
Document allocate(size_t capacity) {
  if (capacity >= kMappedFrom) {
    const Document block = mapHugePages(capacity);
    if (block.bytes) return block;
  }
  char* bytes = static_cast<char*>(std::malloc(capacity));
  if (!bytes) exitOutOfMemory();
  return Document{bytes, 0, capacity, false};
}

void grow(Document* block) {
  if (block->capacity > SIZE_MAX / 2) exitOutOfMemory();
  const size_t capacity = block->capacity * 2;
  if (block->mapped) {
    void* grown = mremap(block->bytes, block->capacity, capacity, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) exitOutOfMemory();
    block->bytes = static_cast<char*>(grown);
  } else {
    char* grown = static_cast<char*>(std::realloc(block->bytes, capacity));
    if (!grown) exitOutOfMemory();
    block->bytes = grown;
  }
  block->capacity = capacity;
}

}  // namespace

void releaseDocument(Document* document) {
  if (document->mapped) {
    munmap(document->bytes, document->capacity);
  } else {
    std::free(document->bytes);
  }
  *document = Document{nullptr, 0, 0, false};
}

apr_status_t loadDocument(apr_file_t* file, Document* document) {
  apr_finfo_t info;
  size_t capacity = kUnknownSizeBlock;
  if (apr_file_info_get(&info, APR_FINFO_SIZE, file) == APR_SUCCESS && info.size > 0) {
    // One byte more than the size, so that the read which finds the end needs no growth.
    capacity = static_cast<size_t>(info.size) + 1;
  }
  // Not the pool: a block that must grow is resized in place where it can be.
  *document = allocate(capacity);
  for (;;) {
    if (document->length == document->capacity) grow(document);
    apr_size_t got = 0;
    const apr_status_t status = apr_file_read_full(file, document->bytes + document->length,
                                                   document->capacity - document->length, &got);
    document->length += got;
    if (status == APR_EOF) return APR_SUCCESS;
    if (status != APR_SUCCESS) {
      releaseDocument(document);
      return status;
    }
  }
}
