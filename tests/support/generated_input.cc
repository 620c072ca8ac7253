/*
 * Turns a list of repeated pieces into a digest, a size or written bytes without ever building the
 * whole. The hash takes one byte at a time, so a stream digested chunk by chunk with addToDigest
 * matches digestOf wherever the chunks were cut. Writing gathers small pieces into larger blocks
 * and stops at the first block that writeAll can't deliver.
 */
#include "tests/support/generated_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

constexpr size_t kChunk = 1 << 16;

}  // namespace

void addToDigest(StreamDigest& digest, const char* bytes, size_t length) {
  uint64_t h = digest.hash;
  for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  digest.hash = h;
  digest.size += length;
}

StreamDigest digestOf(const Pieces& pieces) {
  StreamDigest digest;
  for (const Piece& piece : pieces)
    for (uint64_t i = 0; i < piece.repeat; ++i) addToDigest(digest, piece.text.data(), piece.text.size());
  return digest;
}

uint64_t sizeOf(const Pieces& pieces) {
  uint64_t size = 0;
  for (const Piece& piece : pieces) size += piece.text.size() * piece.repeat;
  return size;
}

void writePiecesTo(int fd, const Pieces& pieces) {
  std::string buffer;
  for (const Piece& piece : pieces) {
    for (uint64_t i = 0; i < piece.repeat; ++i) {
      // A piece is added whole, so the buffer can pass kChunk by almost one piece before it is
      // written.
      buffer += piece.text;
      if (buffer.size() >= kChunk) {
        if (!writeAll(fd, buffer.data(), buffer.size())) return;
        buffer.clear();
      }
    }
  }
  // Sends what the last full block left over, which is less than kChunk bytes.
  writeAll(fd, buffer.data(), buffer.size());
}

void writePieces(const std::string& path, const Pieces& pieces) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("could not create " + path);
  writePiecesTo(fd, pieces);
  close(fd);
}

bool writeAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    // An interrupted call wrote nothing, so the same bytes are tried again; a partial write moves
    // data on below.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}
