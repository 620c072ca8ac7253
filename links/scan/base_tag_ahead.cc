#include "links/scan/base_tag_ahead.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "links/common/out_of_memory.h"
#include "links/structure/base_tag_search.h"

namespace {

constexpr size_t kLookBlock = size_t{64} << 10;

}  // namespace

bool baseTagMayLieAhead(int fd, off_t start) {
  struct stat info;
  if (start < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return true;
  char* const block = static_cast<char*>(std::malloc(kLookBlock));
  if (!block) exitOutOfMemory();
  bool mayLie = false;
  off_t at = start;
  for (;;) {
    const ssize_t n = pread(fd, block, kLookBlock, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      mayLie = true;
      break;
    }
    if (n == 0) break;
    const char* const end = block + n;
    const char* const found = findBaseTagOpening(block, end);
    // A "<base" the block cuts is looked at again from its "<", at the next block's start.
    if (found != end && end - found > 5) {
      mayLie = true;
      break;
    }
    at += found != end ? found - block : n;
    if (found != end && found == block) {
      // Cut at the start of a block: only the file's end can have cut it.
      mayLie = true;
      break;
    }
  }
  std::free(block);
  return mayLie;
}
