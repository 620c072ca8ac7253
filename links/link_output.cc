#include "link_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "markup/out_of_memory.h"

namespace {

constexpr size_t kOutputBuffer = 64 * 1024;

struct LinkOutput {
  int fd;
  bool terminal;
  bool failed;
  size_t used;
  char bytes[kOutputBuffer];
};

LinkOutput out{1, false, false, 0, {}};

// A non-blocking descriptor (a parent may have set O_NONBLOCK) is waited on, not given up.
void writeBuffer() {
  size_t done = 0;
  while (!out.failed && done < out.used) {
    const ssize_t n = write(out.fd, out.bytes + done, out.used - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{out.fd, POLLOUT, 0};
      while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
      }
    } else {
      out.failed = true;
    }
  }
  out.used = 0;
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
  out.failed = false;
  out.used = 0;
}

bool linkOutputIsTerminal() { return out.terminal; }

void putBytes(const char* bytes, size_t n) {
  if (n <= kOutputBuffer - out.used) {
    std::memcpy(out.bytes + out.used, bytes, n);
    out.used += n;
    return;
  }
  while (n > 0) {
    if (out.used == kOutputBuffer) writeBuffer();
    const size_t room = kOutputBuffer - out.used;
    const size_t piece = n < room ? n : room;
    std::memcpy(out.bytes + out.used, bytes, piece);
    out.used += piece;
    bytes += piece;
    n -= piece;
  }
}

void putByte(char c) {
  if (out.used == kOutputBuffer) writeBuffer();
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
  if (out.terminal) writeBuffer();
}

bool linkOutputFailed() { return out.failed; }

int finishLinkOutput() {
  writeBuffer();
  if (out.failed) {
    std::fputs("\nCould not write", stderr);
    return 1;
  }
  return 0;
}

// The links found before memory ran out still reach standard output.
void writePendingOutput() { writeBuffer(); }
