#include <malloc.h>
#include <unistd.h>

#include <apr_general.h>
#include <apr_pools.h>

#include "links/common/out_of_memory.h"
#include "links/driver/command_line.h"
#include "links/driver/run_files.h"
#include "links/output/link_output.h"

namespace {

int abortOnPoolFailure(int) { exitOutOfMemory(); }

// A block of megabytes (a long link's URL, a long value's text) grows by doubling. Mapped
// on its own, it grows by remapping; glibc would otherwise raise its threshold at the first
// large block freed, and serve the next ones from the heap, where growing one copies it
// beside the old and the old pages stay in the peak. Fixed here, the threshold stays put.
void mapLargeBlocksApart() {
#ifdef M_MMAP_THRESHOLD
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

}  // namespace

int main(int argc, const char* const* argv) {
  mapLargeBlocksApart();
  if (apr_app_initialize(&argc, &argv, nullptr) != APR_SUCCESS) exitOutOfMemory();
  apr_pool_t* pool = nullptr;
  if (apr_pool_create_ex(&pool, nullptr, abortOnPoolFailure, nullptr) != APR_SUCCESS) exitOutOfMemory();
  startLinkOutput(STDOUT_FILENO);
  const RunOptions run = readCommandLine(pool, argc, argv);
  const int exitCode = runFiles(run, argc, argv, pool);
  const int written = finishLinkOutput();
  return written != 0 ? written : exitCode;
}
