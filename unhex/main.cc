// qvunhex: two-character hexadecimal numbers on standard input, each followed by one
// separator character, become one byte each on standard output.
#include <cstdio>
#include <cstring>

#include <apr_file_io.h>
#include <apr_general.h>
#include <apr_pools.h>

#include "exit_code.h"
#include "output_block.h"
#include "run_filter.h"

namespace {

// Large enough that a read costs little per unit; a pipe hands over at most 64 KiB anyway.
constexpr apr_size_t kInputBlockSize = 128 * 1024;

int outOfMemory() {
  std::fputs("Out of memory\n", stderr);
  return 12;
}

}  // namespace

int main(int argc, const char* const* argv) {
  // The arguments are handed to the runtime and used for nothing else.
  if (apr_app_initialize(&argc, &argv, nullptr) != APR_SUCCESS) return outOfMemory();
  apr_pool_t* pool = nullptr;
  if (apr_pool_create_ex(&pool, nullptr, nullptr, nullptr) != APR_SUCCESS) return outOfMemory();

  apr_file_t* in = nullptr;
  apr_status_t status = apr_file_open_stdin(&in, pool);
  if (status != APR_SUCCESS) {
    std::fprintf(stderr, "Could not open stdin: %d\n", status);
    return exitCodeFor(status);
  }
  apr_file_t* outFile = nullptr;
  status = apr_file_open_stdout(&outFile, pool);
  if (status != APR_SUCCESS) {
    std::fprintf(stderr, "Could not open stdout: %d\n", status);
    return exitCodeFor(status);
  }

  auto* outBytes = static_cast<unsigned char*>(apr_palloc(pool, kOutputBlockSize));
  auto* block = static_cast<unsigned char*>(apr_palloc(pool, kInputBlockSize));
  if (outBytes == nullptr || block == nullptr) return outOfMemory();
  std::memset(outBytes, 0, kOutputBlockSize);
  OutputBlock out{outFile, outBytes, 0};

  const FilterOutcome outcome = runFilter(in, out, block, kInputBlockSize);
  // A read failure is met before the write of what came ahead of it, so its status
  // is the exit code when both fail; both are reported, in the order they are written.
  if (outcome.writeStatus != APR_SUCCESS) std::fprintf(stderr, "Could not write stdout: %d\n", outcome.writeStatus);
  if (outcome.readStatus != APR_SUCCESS) {
    std::fprintf(stderr, "Could not read stdin: %d\n", outcome.readStatus);
    return exitCodeFor(outcome.readStatus);
  }
  return outcome.writeStatus == APR_SUCCESS ? 0 : exitCodeFor(outcome.writeStatus);
}
