#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <apr_file_io.h>
#include <apr_general.h>
#include <apr_portable.h>
#include <apr_strings.h>

#include "fuzz_checks.h"
#include "output_block.h"
#include "pair_byte.h"
#include "unit_cursor.h"

namespace {

// The conversion as the decoder is defined: apr_strtoi64 of the pair's one or two characters.
unsigned char strtoiByte(unsigned char first, int second) {
  char text[3] = {static_cast<char>(first), static_cast<char>(second < 0 ? 0 : second), 0};
  char* stop = nullptr;
  return static_cast<unsigned char>(apr_strtoi64(text, &stop, 16));
}

// Standard output in memory: an APR file on a memfd, set up once per process.
struct MemoryOutput {
  int fd;
  apr_file_t* file;
};

MemoryOutput& memoryOutput() {
  static MemoryOutput output = [] {
    apr_initialize();
    apr_pool_t* pool = nullptr;
    apr_pool_create(&pool, nullptr);
    MemoryOutput o{memfd_create("unhex-out", 0), nullptr};
    FUZZ_CHECK(o.fd >= 0);
    apr_os_file_t fd = o.fd;
    FUZZ_CHECK(apr_os_file_put(&o.file, &fd, APR_FOPEN_WRITE, pool) == APR_SUCCESS);
    return o;
  }();
  return output;
}

std::string writtenSoFar(const MemoryOutput& o) {
  struct stat st {};
  FUZZ_CHECK(fstat(o.fd, &st) == 0);
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  FUZZ_CHECK(pread(o.fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
  return bytes;
}

// Small and fully determined by the input, so a finding replays.
struct Dice {
  uint32_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

constexpr int kEndOfInput = -1;

// Units cut by position alone over characters and ends of input: a pair is the next
// character and the one after it, or that one alone when an end of input follows it
// (the end is then used up); the separator read ends the run when it meets an end.
std::string modelDecode(const std::vector<int>& events) {
  std::string out;
  size_t i = 0;
  auto next = [&]() { return i < events.size() ? events[i++] : kEndOfInput; };
  for (;;) {
    const int first = next();
    if (first != kEndOfInput) out += static_cast<char>(strtoiByte(static_cast<unsigned char>(first), next()));
    if (next() == kEndOfInput) return out;
  }
}

}  // namespace

// The first byte places the output block's starting fill just short of its end, the
// second seeds the cutting of the rest into reads, with an end of input between some.
void checkUnhex(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    FUZZ_CHECK(pairByte(data[i], '\0') == strtoiByte(data[i], kEndOfInput));
    if (i + 1 < size) FUZZ_CHECK(pairByte(data[i], data[i + 1]) == strtoiByte(data[i], data[i + 1]));
  }
  if (size < 2) return;

  MemoryOutput& memory = memoryOutput();
  FUZZ_CHECK(ftruncate(memory.fd, 0) == 0 && lseek(memory.fd, 0, SEEK_SET) == 0);
  static std::vector<unsigned char> blockBytes(kOutputBlockSize);
  const apr_size_t startFill = data[0] == 0 ? 0 : kOutputBlockSize - data[0];
  std::string expected;
  for (apr_size_t i = 0; i < startFill; ++i) expected += static_cast<char>(blockBytes[i] = static_cast<unsigned char>(i * 7));
  OutputBlock out{memory.file, blockBytes.data(), startFill};

  Dice dice{0x9E3779B9u ^ (static_cast<uint32_t>(data[1]) * 0x01000193u)};
  std::vector<std::vector<unsigned char>> reads;  // an empty read stands for an end of input
  std::vector<int> events;
  for (size_t at = 2; at < size;) {
    if (dice.next() % 8 == 0) {
      reads.emplace_back();
      events.push_back(kEndOfInput);
      continue;
    }
    const uint32_t roll = dice.next();
    size_t length = roll % 16 == 0 ? 1 + roll / 16 % 1024 : 1 + roll / 16 % 7;
    if (length > size - at) length = size - at;
    reads.emplace_back(data + at, data + at + length);
    events.insert(events.end(), data + at, data + at + length);
    at += length;
  }
  expected += modelDecode(events);

  UnitCursor cursor{UnitPosition::PairStart, 0};
  for (const auto& read : reads) {
    if (cursor.position == UnitPosition::Ended) break;
    const apr_status_t status = read.empty() ? meetEndOfInput(cursor, out)
                                             : decodeChunk(cursor, read.data(), read.data() + read.size(), out);
    FUZZ_CHECK(status == APR_SUCCESS);
    FUZZ_CHECK(out.held < kOutputBlockSize);
  }
  // The input is used up: every read from here on meets its end.
  for (int guard = 0; cursor.position != UnitPosition::Ended; ++guard) {
    FUZZ_CHECK(guard < 3);
    FUZZ_CHECK(meetEndOfInput(cursor, out) == APR_SUCCESS);
  }
  FUZZ_CHECK(finishOutput(out) == APR_SUCCESS);
  FUZZ_CHECK(writtenSoFar(memory) == expected);
}
