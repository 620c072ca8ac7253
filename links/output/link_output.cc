#include "links/output/link_output.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "links/common/out_of_memory.h"

namespace {

// Four times a pipe's usual 64 KiB: a burst of PIPE_BUF writes then fills the pipe and the
// writer waits for the reader once, rather than waking it for every write.
constexpr size_t kOutputBuffer = 256 * 1024;
// Writes of at least PIPE_BUF / 2 bytes each, but for the last, fill a buffer: a spare
// place or two, and a full list is written out early anyway.
constexpr size_t kMostCuts = 2 * kOutputBuffer / 512 + 2;
// Where whole records are written, a piece of at least this many bytes that finds the
// buffer full stays where the caller holds it, and goes out with its record: a link of
// many megabytes is not held a second time. A few such pieces a record; the rest are copied.
constexpr size_t kLongPiece = kOutputBuffer / 4;
constexpr size_t kMostLongPieces = 8;

// A long piece of the record being written: its bytes stand at held offset `at`.
struct LongPiece {
  size_t at;
  const char* bytes;
  size_t n;
};

// Every write ends at a record's end, so that processes sharing one pipe or one file
// never cut into each other's records. A terminal sees each record as it ends. A pipe or
// socket gets writes of at most PIPE_BUF bytes, which POSIX makes atomic: the buffer is
// cut into them as records end, and the writes go out together once it is full, so that
// the reader is woken about as seldom as by one large write. Anything else gets whole
// buffers, cut at their last record's end.
struct LinkOutput {
  int fd;
  bool terminal;
  bool pipe;
  bool failed;
  size_t atomicBytes;  // on a pipe, PIPE_BUF: the most bytes a write holds
  size_t recordCheck;  // a record ending past this must be looked at: 0 on a terminal
  size_t used;
  size_t recordEnd;    // held bytes up to the last record's end
  size_t cutCount;     // on a pipe: the ends of the writes gathered, each at a record's end
  size_t cuts[kMostCuts];
  size_t longCount;    // pieces of the open record that stay with the caller until it ends
  LongPiece longPieces[kMostLongPieces];
  size_t capacity;
  char* bytes;         // fixed, or the heap once one record outgrew it
  char fixed[kOutputBuffer];
};

LinkOutput out{1, false, false, false, SIZE_MAX, SIZE_MAX, 0, 0, 0, {}, 0, {}, kOutputBuffer, out.fixed, {}};

size_t pipeAtomicBytes(int fd) {
  const long n = fpathconf(fd, _PC_PIPE_BUF);
  return n > 0 ? static_cast<size_t>(n) : PIPE_BUF;
}

// A write that took nothing: interrupted, it is tried again; on a non-blocking descriptor it
// is tried again once the descriptor can take more; anything else fails the output.
void afterEmptyWrite(ssize_t written) {
  if (written < 0 && errno == EINTR) return;
  if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    pollfd ready{out.fd, POLLOUT, 0};
    while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
    return;
  }
  out.failed = true;
}

// Writes held bytes [from, to), on a pipe at most PIPE_BUF a write (more only for one
// record longer than that, which goes in pieces). A non-blocking descriptor (a parent may
// have set O_NONBLOCK) is waited on, not given up.
void writeRange(size_t from, size_t to) {
  while (!out.failed && from < to) {
    const size_t piece = out.pipe && to - from > out.atomicBytes ? out.atomicBytes : to - from;
    const ssize_t written = write(out.fd, out.bytes + from, piece);
    if (written > 0) {
      from += static_cast<size_t>(written);
    } else {
      afterEmptyWrite(written);
    }
  }
}

// The first n bytes are out: what is left, one record's start, moves to the front.
void dropWritten(size_t n) {
  out.cutCount = 0;
  if (out.failed) {
    out.used = 0;
    out.recordEnd = 0;
    out.longCount = 0;
  } else {
    std::memmove(out.bytes, out.bytes + n, out.used - n);
    out.used -= n;
    out.recordEnd = out.recordEnd > n ? out.recordEnd - n : 0;
    for (size_t i = 0; i < out.longCount; ++i) out.longPieces[i].at -= n;
  }
  if (out.pipe) out.recordCheck = out.atomicBytes;
}

// Everything held, with the long pieces in their places, in as few writes as the
// descriptor takes: one, on a file. The caller's pieces are then let go.
void writeWithLongPieces() {
  iovec parts[2 * kMostLongPieces + 1];
  size_t count = 0;
  size_t from = 0;
  for (size_t i = 0; i < out.longCount; ++i) {
    const LongPiece& piece = out.longPieces[i];
    if (piece.at > from) parts[count++] = {out.bytes + from, piece.at - from};
    parts[count++] = {const_cast<char*>(piece.bytes), piece.n};
    from = piece.at;
  }
  if (out.used > from) parts[count++] = {out.bytes + from, out.used - from};
  size_t first = 0;
  while (!out.failed && first < count) {
    const ssize_t written = writev(out.fd, parts + first, static_cast<int>(count - first));
    if (written > 0) {
      size_t done = static_cast<size_t>(written);
      while (first < count && done >= parts[first].iov_len) done -= parts[first++].iov_len;
      if (first < count) {
        parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + done;
        parts[first].iov_len -= done;
      }
    } else {
      afterEmptyWrite(written);
    }
  }
  out.longCount = 0;
  dropWritten(out.used);
}

// On a pipe: the writes gathered, one after another.
void writeCuts() {
  size_t from = 0;
  for (size_t i = 0; i < out.cutCount; ++i) {
    writeRange(from, out.cuts[i]);
    from = out.cuts[i];
  }
  dropWritten(from);
}

size_t lastCut() { return out.cutCount ? out.cuts[out.cutCount - 1] : 0; }

void addCut(size_t at) {
  out.cuts[out.cutCount++] = at;
  out.recordCheck = at + out.atomicBytes;
  if (out.cutCount == kMostCuts) writeCuts();
}

// Everything held, the start of a record too (the usage text, or before exit 12).
void writeAllHeld() {
  if (out.longCount) {
    writeWithLongPieces();
    return;
  }
  if (out.pipe && out.recordEnd > lastCut()) addCut(out.recordEnd);
  if (out.pipe) writeCuts();
  const size_t whole = out.recordEnd;
  writeRange(0, whole);
  writeRange(whole, out.used);
  dropWritten(out.used);
}

// A record as long as the buffer: held whole where writes may be large; written in pieces
// on a terminal or a pipe, or when no larger buffer can be had.
bool growForRecord() {
  if (out.terminal || out.pipe || out.capacity > SIZE_MAX / 4) return false;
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
  if (out.pipe) {
    if (out.recordEnd > lastCut()) addCut(out.recordEnd);
    writeCuts();
    if (out.used < out.capacity) return;
  } else if (!out.terminal && out.recordEnd > 0) {
    writeRange(0, out.recordEnd);
    dropWritten(out.recordEnd);
    return;
  }
  if (!growForRecord()) writeAllHeld();
}

// A record ended past recordCheck: on a terminal it goes at once; on a pipe the write
// gathered so far ends before it, and a record longer than PIPE_BUF is a write of its own.
__attribute__((noinline)) void passRecordCheck() {
  if (out.terminal) {
    writeAllHeld();
    return;
  }
  if (out.recordEnd > lastCut()) addCut(out.recordEnd);
  if (out.used - lastCut() > out.atomicBytes) addCut(out.used);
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
  out.pipe = !out.terminal && fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
  out.atomicBytes = out.pipe ? pipeAtomicBytes(fd) : SIZE_MAX;
  out.recordCheck = out.terminal ? 0 : out.atomicBytes;
  out.failed = false;
  out.used = 0;
  out.recordEnd = 0;
  out.cutCount = 0;
  out.longCount = 0;
}

bool linkOutputIsTerminal() { return out.terminal; }

void putBytes(const char* bytes, size_t n) {
  if (n <= out.capacity - out.used) {
    std::memcpy(out.bytes + out.used, bytes, n);
    out.used += n;
    return;
  }
  if (n >= kLongPiece && !out.terminal && !out.pipe && out.longCount < kMostLongPieces) {
    out.longPieces[out.longCount++] = {out.used, bytes, n};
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
  if (out.used > out.recordCheck) passRecordCheck();
  out.recordEnd = out.used;
  if (out.longCount) writeWithLongPieces();
}

void putRecordEnd(const char* head, size_t headLength, const char* tail, size_t tailLength, char terminator) {
  const size_t n = headLength + tailLength;
  if (n < out.capacity - out.used) {
    char* const at = out.bytes + out.used;
    std::memcpy(at, head, headLength);
    std::memcpy(at + headLength, tail, tailLength);
    at[n] = terminator;
    out.used += n + 1;
    if (out.used > out.recordCheck) passRecordCheck();
    out.recordEnd = out.used;
    if (out.longCount) writeWithLongPieces();
    return;
  }
  putBytes(head, headLength);
  putBytes(tail, tailLength);
  endRecord(terminator);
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
