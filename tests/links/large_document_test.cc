// Documents, tags and values past the 32-bit marks are handled whole.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"

namespace {

const std::string kQvlinks = QV_QVLINKS_PATH;

uint64_t availableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  return 0;
}

// A sparse file: the zero bytes between the pieces cost no disk.
std::string sparseFile(const std::string& name, uint64_t size, const std::vector<std::pair<uint64_t, std::string>>& pieces) {
  const std::string path = scratchDir() + "/" + name;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  for (const auto& [offset, text] : pieces) {
    EXPECT_EQ(pwrite(fd, text.data(), text.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(text.size()));
  }
  close(fd);
  return path;
}

constexpr uint64_t kGiB = uint64_t{1} << 30;

// A green run must say what it did not check: the skip names it, and the memory it lacked.
std::string notChecked(const char* what, uint64_t neededGiB, uint64_t available) {
  char freeGiB[32];
  std::snprintf(freeGiB, sizeof freeGiB, "%.1f", static_cast<double>(available) / static_cast<double>(kGiB));
  return std::string("not checked: ") + what + "; it needs " + std::to_string(neededGiB) + " GiB of free memory, " +
         freeGiB + " GiB are free";
}

constexpr uint64_t k4GiB = uint64_t{1} << 32;
constexpr uint64_t k2GiB = uint64_t{1} << 31;

// Read through the window, the document takes no memory by its size: the peak stays within
// 16 MiB of a run that does next to nothing.
TEST(LargeDocument, LinksPastFourGibibytes) {
  const std::string path = sparseFile("4g.html", k4GiB + 64,
                                      {{0, "<a href=near>"}, {k4GiB - 4, "<a href=edge>"}, {k4GiB + 32, "<a href=far>"}});
  [[maybe_unused]] const long baselineKilobytes = runProgram({kQvlinks, "-V"}).maxRssKilobytes;
  const ProgramRun run = runProgram({kQvlinks, path});
  unlink(path.c_str());
  EXPECT_EQ(run.out, "near\nedge\nfar\n");
  EXPECT_EQ(run.exitCode, 0);
#ifndef QV_SANITIZED
  EXPECT_LE(run.maxRssKilobytes, baselineKilobytes + 16 * 1024) << "baseline " << baselineKilobytes << " KiB";
#endif
}

TEST(LargeDocument, ValueOverTwoGibibytes) {
  const uint64_t available = availableMemory();
  if (available < 16 * kGiB) GTEST_SKIP() << notChecked("a value longer than 2 GiB", 16, available);
  // The value is "x" and then 2 GiB of NUL bytes: it prints as "x", and the tag after it still counts.
  const uint64_t close = k2GiB + 100;
  const std::string path = sparseFile("2g-value.html", close + 32, {{0, "<a href='x"}, {close, "'><a href=after>"}});
  const ProgramRun run = runProgram({kQvlinks, path});
  unlink(path.c_str());
  EXPECT_EQ(run.out, "x\nafter\n");
  EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
