// APR files on scratch paths, for running the decoder in-process.
#pragma once

#include <string>
#include <vector>

#include <apr_file_io.h>
#include <apr_pools.h>

#include "unhex/output_block.h"

// A pool of its own for one test, which closes the test's files when it goes;
// APR is initialised on first use.
struct TestPool {
  TestPool();
  ~TestPool();
  TestPool(const TestPool&) = delete;
  TestPool& operator=(const TestPool&) = delete;
  apr_pool_t* pool = nullptr;
};

// Decoded output gathered in an OutputBlock whose file is a fresh scratch file.
struct Capture {
  std::string path;
  std::vector<unsigned char> bytes;
  OutputBlock out;
};

// The capture keeps pointers into itself: construct it where it stays.
void startCapture(Capture& capture, apr_pool_t* pool);

// What has reached the file so far, whatever the block still holds.
std::string writtenSoFar(const Capture& capture);

// An input file holding `text`, opened for reading.
apr_file_t* openScratchInput(const std::string& text, apr_pool_t* pool);
