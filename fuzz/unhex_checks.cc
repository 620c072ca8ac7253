#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <apr_file_io.h>
#include <apr_general.h>
#include <apr_portable.h>
#include <apr_strings.h>

#include "fuzz/fuzz_checks.h"
#include "unhex/output_block.h"
#include "unhex/pair_byte.h"
#include "unhex/plain_cursor.h"
#include "unhex/run_filter.h"
#include "unhex/unit_cursor.h"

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

int digitOf(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isWhite(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// xxd -r -p, as measured: three dead bytes in a row (white space passed over, the second
// digit of a pair counted dead) skip the line, and junk at a line's start is passed over.
std::string xxdPlainModel(const unsigned char* text, size_t length) {
  std::string out;
  int n1 = -1, n2 = 0;
  bool ignore = true, skip = false;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = text[i];
    if (skip) {
      if (c == '\n') skip = false, ignore = true;
      continue;
    }
    if (isWhite(c)) continue;
    const int n3 = n2;
    n2 = n1;
    n1 = digitOf(c);
    if (n1 < 0 && ignore) continue;
    ignore = false;
    if (n2 >= 0 && n1 >= 0) {
      out += static_cast<char>(n2 << 4 | n1);
      n1 = -1;
    } else if (n1 < 0 && n2 < 0 && n3 < 0) {
      skip = true;
    }
  }
  return out;
}

// Strict reading by the plain rules: the bytes before the first one out of place, and where
// that is; `unpaired` when it is a digit left alone at the end.
struct StrictModel {
  std::string bytes;
  bool found = false, unpaired = false;
  size_t offset = 0;
};

StrictModel strictModel(const unsigned char* text, size_t length, bool plain) {
  StrictModel m;
  size_t good = length;
  for (size_t i = 0; i < length && good == length; ++i) {
    const bool fits = plain ? digitOf(text[i]) >= 0 || isWhite(text[i]) : i % 3 == 2 ? isWhite(text[i]) : digitOf(text[i]) >= 0;
    if (!fits) good = i;
  }
  std::vector<int> digits;
  std::vector<size_t> places;
  for (size_t i = 0; i < good; ++i) {
    if (plain ? digitOf(text[i]) < 0 : i % 3 == 2) continue;
    digits.push_back(digitOf(text[i]));
    places.push_back(i);
  }
  for (size_t d = 0; d + 1 < digits.size(); d += 2) m.bytes += static_cast<char>(digits[d] << 4 | digits[d + 1]);
  if (good != length) {
    m.found = true;
    m.offset = good;
  } else if (digits.size() % 2 == 1) {
    m.found = m.unpaired = true;
    m.offset = places.back();
  }
  return m;
}

struct ModeRun {
  std::string bytes;
  FormatError error;
};

// One mode over reads of the given lengths, then the end of the stream.
ModeRun runMode(HexLayout layout, bool strict, const uint8_t* data, size_t size, const std::vector<size_t>& cuts,
                apr_size_t startFill) {
  MemoryOutput& memory = memoryOutput();
  FUZZ_CHECK(ftruncate(memory.fd, 0) == 0 && lseek(memory.fd, 0, SEEK_SET) == 0);
  static std::vector<unsigned char> blockBytes(kOutputBlockSize);
  OutputBlock out{memory.file, blockBytes.data(), 0};
  for (apr_size_t i = 0; i < startFill; ++i) blockBytes[out.held++] = 'f';
  Decoder decoder = startDecoder(layout, strict);
  size_t at = 0;
  for (size_t cut : cuts) {
    const size_t length = std::min(cut, size - at);
    FUZZ_CHECK(decodeRead(decoder, data + at, length, "in", at, out) == APR_SUCCESS);
    FUZZ_CHECK(out.held < kOutputBlockSize);
    at += length;
    if (decoder.error.found) break;
  }
  if (!decoder.error.found) {
    FUZZ_CHECK(at == size);
    for (int guard = 0;; ++guard) {
      FUZZ_CHECK(guard < 3);
      bool ended = false;
      FUZZ_CHECK(meetEndOfStream(decoder, out, &ended) == APR_SUCCESS);
      if (ended) break;
    }
  }
  FUZZ_CHECK(finishOutput(out) == APR_SUCCESS);
  const std::string written = writtenSoFar(memory);
  FUZZ_CHECK(written.size() >= startFill);
  return {written.substr(startFill), decoder.error};
}

// Every mode on the input read whole, and cut into reads where the dice say: the same bytes,
// and in strict reading the same stop, as the plain rules give.
void checkEveryMode(const uint8_t* data, size_t size, uint32_t seed, apr_size_t startFill) {
  Dice dice{seed | 1};
  std::vector<size_t> cuts;
  for (size_t at = 0; at < size;) {
    const uint32_t roll = dice.next();
    const size_t length = std::min<size_t>(size - at, roll % 4 == 0 ? 1 + roll / 4 % 3 : 1 + roll / 4 % 300);
    cuts.push_back(length);
    at += length;
  }
  const std::vector<size_t> whole{size};
  for (int mode = 0; mode < 4; ++mode) {
    const HexLayout layout = mode & 1 ? HexLayout::Plain : HexLayout::Units;
    const bool strict = mode & 2;
    const ModeRun one = runMode(layout, strict, data, size, whole, startFill);
    const ModeRun cut = runMode(layout, strict, data, size, cuts, startFill);
    FUZZ_CHECK(cut.bytes == one.bytes);
    FUZZ_CHECK(cut.error.found == one.error.found && cut.error.unpaired == one.error.unpaired);
    FUZZ_CHECK(cut.error.offset == one.error.offset && cut.error.byte == one.error.byte);
    if (strict) {
      const StrictModel model = strictModel(data, size, layout == HexLayout::Plain);
      FUZZ_CHECK(one.bytes == model.bytes);
      FUZZ_CHECK(one.error.found == model.found && one.error.unpaired == model.unpaired);
      if (model.found) FUZZ_CHECK(one.error.offset == model.offset && one.error.byte == data[model.offset]);
    } else if (layout == HexLayout::Plain) {
      FUZZ_CHECK(one.bytes == xxdPlainModel(data, size));
      FUZZ_CHECK(!one.error.found);
    }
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
  checkEveryMode(data + 2, size - 2, 0x85EBCA6Bu ^ data[1], data[0] % 2 ? kOutputBlockSize - 1 - data[0] / 2 : 0);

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
