#include "tests/unhex/apr_scratch.h"

#include <stdexcept>

#include <apr_general.h>

#include "tests/support/run_program.h"

TestPool::TestPool() {
  static const bool initialised = apr_initialize() == APR_SUCCESS;
  if (!initialised) throw std::runtime_error("apr_initialize failed");
  if (apr_pool_create(&pool, nullptr) != APR_SUCCESS) throw std::runtime_error("apr_pool_create failed");
}

TestPool::~TestPool() { apr_pool_destroy(pool); }

namespace {

std::string nextScratchName(const char* kind) {
  static int counter = 0;
  return std::string("unhex-") + kind + std::to_string(++counter);
}

}  // namespace

void startCapture(Capture& capture, apr_pool_t* pool) {
  capture.path = scratchDir() + "/" + nextScratchName("out");
  capture.bytes.assign(kOutputBlockSize, 0);
  apr_file_t* file = nullptr;
  if (apr_file_open(&file, capture.path.c_str(), APR_FOPEN_WRITE | APR_FOPEN_CREATE | APR_FOPEN_TRUNCATE,
                    APR_FPROT_OS_DEFAULT, pool) != APR_SUCCESS)
    throw std::runtime_error("could not open " + capture.path);
  capture.out = OutputBlock{file, capture.bytes.data(), 0};
}

std::string writtenSoFar(const Capture& capture) { return readFile(capture.path); }

apr_file_t* openScratchInput(const std::string& text, apr_pool_t* pool) {
  const std::string path = writeScratchFile(nextScratchName("in"), text);
  apr_file_t* file = nullptr;
  if (apr_file_open(&file, path.c_str(), APR_FOPEN_READ, APR_FPROT_OS_DEFAULT, pool) != APR_SUCCESS)
    throw std::runtime_error("could not open " + path);
  return file;
}
