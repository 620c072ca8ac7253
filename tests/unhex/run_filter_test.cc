// The reading loop: any block size gives the same bytes; failed reads and writes end the run.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/unhex/apr_scratch.h"
#include "tests/unhex/hex_text.h"
#include "unhex/run_filter.h"

namespace {

struct FilterRun {
  FilterOutcome outcome;
  std::string bytes;
};

FilterRun filterThrough(apr_file_t* in, apr_pool_t* pool, apr_size_t blockSize) {
  Capture capture;
  startCapture(capture, pool);
  std::vector<unsigned char> block(blockSize);
  FilterRun run;
  run.outcome = runFilter(in, capture.out, block.data(), block.size());
  run.bytes = writtenSoFar(capture);
  return run;
}

class BlockSize : public testing::TestWithParam<apr_size_t> {};

// Units cross block boundaries at every offset, output blocks fill mid-block.
TEST_P(BlockSize, GivesTheSameBytes) {
  const std::string bytes = sampleBytes(20000);
  TestPool pool;
  const FilterRun run = filterThrough(openScratchInput(hexUnits(bytes), pool.pool), pool.pool, GetParam());
  EXPECT_EQ(run.outcome.readStatus, APR_SUCCESS);
  EXPECT_EQ(run.outcome.writeStatus, APR_SUCCESS);
  EXPECT_EQ(run.bytes, bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockSize, testing::Values(1, 2, 3, 4, 5, 7, 8192, 3 * 8192 + 1, 1 << 20));

// A pipe whose writer is still there but has nothing more: a read fails with EAGAIN,
// an error that is not the end of input.
TEST(RunFilter, ReadErrorStillWritesWhatWasDecoded) {
  TestPool pool;
  apr_file_t* readEnd = nullptr;
  apr_file_t* writeEnd = nullptr;
  ASSERT_EQ(apr_file_pipe_create(&readEnd, &writeEnd, pool.pool), APR_SUCCESS);
  ASSERT_EQ(apr_file_pipe_timeout_set(readEnd, 0), APR_SUCCESS);
  const std::string text = "41 42 4";
  apr_size_t written = 0;
  ASSERT_EQ(apr_file_write_full(writeEnd, text.data(), text.size(), &written), APR_SUCCESS);

  const FilterRun run = filterThrough(readEnd, pool.pool, 4096);
  EXPECT_TRUE(APR_STATUS_IS_EAGAIN(run.outcome.readStatus)) << run.outcome.readStatus;
  EXPECT_EQ(run.outcome.writeStatus, APR_SUCCESS);
  // The lone 4 is no pair: only an end of input makes one of a single character.
  EXPECT_EQ(run.bytes, "AB");
}

TEST(RunFilter, WriteErrorStopsTheReading) {
  TestPool pool;
  const std::string text = hexUnits(sampleBytes(3 * 8192));
  apr_file_t* in = openScratchInput(text, pool.pool);
  apr_file_t* full = nullptr;
  ASSERT_EQ(apr_file_open(&full, "/dev/full", APR_FOPEN_WRITE, APR_FPROT_OS_DEFAULT, pool.pool), APR_SUCCESS);
  std::vector<unsigned char> bytes(kOutputBlockSize);
  OutputBlock out{full, bytes.data(), 0};
  std::vector<unsigned char> block(3 * 8192);  // one output block's worth of units per read

  const FilterOutcome outcome = runFilter(in, out, block.data(), block.size());
  EXPECT_EQ(outcome.writeStatus, ENOSPC);
  EXPECT_EQ(outcome.readStatus, APR_SUCCESS);
  apr_off_t offset = 0;
  ASSERT_EQ(apr_file_seek(in, APR_CUR, &offset), APR_SUCCESS);
  EXPECT_EQ(offset, 3 * 8192);
}

}  // namespace
