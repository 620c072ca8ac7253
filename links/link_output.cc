#include "link_output.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "markup/out_of_memory.h"

namespace {

constexpr size_t kOutputBuffer = 64 * 1024;

// Every write ends at a record's end, so that processes sharing one pipe or one file
// never cut into each other's records. A terminal sees each record as it ends; a pipe
// gets writes of at most PIPE_BUF bytes, which POSIX makes atomic; anything else gets
// whole buffers, cut at their last record's end.
struct LinkOutput {
  int fd;
  bool terminal;
  bool failed;
  size_t holdLimit;   // the most bytes of whole records held before they are written
  size_t pieceLimit;  // the most bytes a write holds
  size_t used;
  size_t recordEnd;   // held bytes up to the last record's end
  size_t capacity;
  char* bytes;        // fixed, or the heap once one record outgrew it
  char fixed[kOutputBuffer];
};

LinkOutput out{1, false, false, SIZE_MAX, SIZE_MAX, 0, 0, kOutputBuffer, out.fixed, {}};

size_t pipeAtomicBytes(int fd) {
  const long n = fpathconf(fd, _PC_PIPE_BUF);
  return n > 0 ? static_cast<size_t>(n) : PIPE_BUF;
}

// Writes the first n bytes held, at most pieceLimit a write, and moves the rest to the front.
// A non-blocking descriptor (a parent may have set O_NONBLOCK) is waited on, not given up.
void writeHeld(size_t n) {
  size_t done = 0;
  while (!out.failed && done < n) {
    const size_t piece = n - done < out.pieceLimit ? n - done : out.pieceLimit;
    const ssize_t written = write(out.fd, out.bytes + done, piece);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{out.fd, POLLOUT, 0};
      while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
      }
    } else {
      out.failed = true;
    }
  }
  if (out.failed) {
    out.used = 0;
    out.recordEnd = 0;
    return;
  }
  // What is left is one record's start: short, but for a record longer than a buffer.
  std::memmove(out.bytes, out.bytes + n, out.used - n);
  out.used -= n;
  out.recordEnd = out.recordEnd > n ? out.recordEnd - n : 0;
}

void writeAllHeld() {
  if (out.recordEnd > 0) writeHeld(out.recordEnd);
  writeHeld(out.used);
}

// A record as long as the buffer: held whole where writes may be large; written in pieces
// on a terminal or a pipe, or when no larger buffer can be had.
bool growForRecord() {
  if (out.holdLimit != SIZE_MAX || out.capacity > SIZE_MAX / 4) return false;
  const size_t capacity = 2 * out.capacity;
  char* const grown = static_cast<char*>(out.bytes == out.fixed ? std::malloc(capacity)
                                                                 : std::realloc(out.bytes, capacity));
  if (!grown) return false;
  if (out.bytes == out.fixed) std::memcpy(grown, out.fixed, out.used);
  out.bytes = grown;
  out.capacity = capacity;
  return true;
}

// The buffer is full: the whole records go, or the one record being written gets room.
__attribute__((noinline)) void makeRoom() {
  if (out.recordEnd > 0) {
    writeHeld(out.recordEnd);
    if (out.holdLimit == SIZE_MAX) return;
  }
  if (!growForRecord()) writeAllHeld();
}

// Whole records past the hold limit: those before this one go in one write, and this one
// too if it alone is past the limit.
__attribute__((noinline)) void writeRecords() {
  if (out.recordEnd > 0) writeHeld(out.recordEnd);
  if (out.used > out.holdLimit) writeHeld(out.used);
}

// Which bytes putField must rewrite, by FieldEscapes bit.
struct EscapeTable {
  unsigned char of[256];
};

constexpr EscapeTable makeEscapeTable() {
  EscapeTable t{};
  for (int c = 0; c < 256; ++c) {
    if (c == '\t' || c == '\n' || c == '\r' || c == '\\') t.of[c] |= RecordEscapes;
    if ((c < 0x20 && c != '\n') || c == 0x7F) t.of[c] |= TerminalEscapes;
  }
  return t;
}

constexpr EscapeTable kEscape = makeEscapeTable();

void putEscaped(unsigned char c, unsigned escapes) {
  const unsigned which = kEscape.of[c] & escapes;
  if (which & RecordEscapes) {
    putByte('\\');
    putByte(c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\');
  } else {
    const char hex[] = "0123456789ABCDEF";
    const char escaped[4] = {'\\', 'x', hex[c >> 4], hex[c & 15]};
    putBytes(escaped, sizeof escaped);
  }
}

}  // namespace

void startLinkOutput(int fd) {
  out.fd = fd;
  out.terminal = isatty(fd) != 0;
  struct stat info;
  const bool isPipe = !out.terminal && fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
  out.holdLimit = out.terminal ? 0 : isPipe ? pipeAtomicBytes(fd) : SIZE_MAX;
  out.pieceLimit = isPipe ? out.holdLimit : SIZE_MAX;
  out.failed = false;
  out.used = 0;
  out.recordEnd = 0;
}

bool linkOutputIsTerminal() { return out.terminal; }

void putBytes(const char* bytes, size_t n) {
  if (n <= out.capacity - out.used) {
    std::memcpy(out.bytes + out.used, bytes, n);
    out.used += n;
    return;
  }
  while (n > 0) {
    if (out.used == out.capacity) makeRoom();
    const size_t room = out.capacity - out.used;
    const size_t piece = n < room ? n : room;
    std::memcpy(out.bytes + out.used, bytes, piece);
    out.used += piece;
    bytes += piece;
    n -= piece;
  }
}

void putByte(char c) {
  if (out.used == out.capacity) makeRoom();
  out.bytes[out.used++] = c;
}

void putText(const char* text) { putBytes(text, std::strlen(text)); }

void putNumber(size_t n) {
  char digits[24];
  size_t i = sizeof digits;
  do {
    digits[--i] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  putBytes(digits + i, sizeof digits - i);
}

void putField(const char* bytes, size_t n, unsigned escapes) {
  const char* const end = bytes + n;
  const char* run = bytes;
  for (const char* p = bytes; p < end; ++p) {
    if (!(kEscape.of[static_cast<unsigned char>(*p)] & escapes)) continue;
    putBytes(run, static_cast<size_t>(p - run));
    putEscaped(static_cast<unsigned char>(*p), escapes);
    run = p + 1;
  }
  putBytes(run, static_cast<size_t>(end - run));
}

void endRecord(char terminator) {
  putByte(terminator);
  if (out.used > out.holdLimit) writeRecords();
  out.recordEnd = out.used;
}

bool linkOutputFailed() { return out.failed; }

int finishLinkOutput() {
  writeAllHeld();
  if (out.bytes != out.fixed) {
    std::free(out.bytes);
    out.bytes = out.fixed;
    out.capacity = kOutputBuffer;
  }
  if (out.failed) {
    std::fputs("\nCould not write", stderr);
    return 1;
  }
  return 0;
}

// The links found before memory ran out still reach standard output.
void writePendingOutput() { writeAllHeld(); }
