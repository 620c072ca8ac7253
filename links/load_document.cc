#include "load_document.h"

#include <cstdlib>

#include "markup/out_of_memory.h"

namespace {

constexpr size_t kUnknownSizeBlock = 64 * 1024;

}  // namespace

apr_status_t loadDocument(apr_file_t* file, Document* document) {
  apr_finfo_t info;
  size_t capacity = kUnknownSizeBlock;
  if (apr_file_info_get(&info, APR_FINFO_SIZE, file) == APR_SUCCESS && info.size > 0) {
    // One byte more than the size, so that the read which finds the end needs no growth.
    capacity = static_cast<size_t>(info.size) + 1;
  }
  // The heap rather than the pool: a block that must grow is resized in place where it can be.
  char* bytes = static_cast<char*>(std::malloc(capacity));
  if (!bytes) exitOutOfMemory();
  size_t length = 0;
  for (;;) {
    if (length == capacity) {
      if (capacity > SIZE_MAX / 2) exitOutOfMemory();
      capacity *= 2;
      char* grown = static_cast<char*>(std::realloc(bytes, capacity));
      if (!grown) exitOutOfMemory();
      bytes = grown;
    }
    apr_size_t got = 0;
    const apr_status_t status = apr_file_read_full(file, bytes + length, capacity - length, &got);
    length += got;
    if (status == APR_EOF) break;
    if (status != APR_SUCCESS) {
      std::free(bytes);
      return status;
    }
  }
  document->bytes = bytes;
  document->length = length;
  return APR_SUCCESS;
}
