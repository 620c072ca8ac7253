// Large inputs and outputs described as pieces, each repeated, so that neither the test
// nor the expectation ever holds one whole in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Piece {
  std::string text;
  uint64_t repeat;
};
using Pieces = std::vector<Piece>;

// What identifies a stream of bytes: its length and a hash of its bytes.
struct StreamDigest {
  uint64_t size = 0;
  uint64_t hash = 14695981039346656037ull;
  bool operator==(const StreamDigest& other) const { return size == other.size && hash == other.hash; }
};

void addToDigest(StreamDigest& digest, const char* bytes, size_t length);
StreamDigest digestOf(const Pieces& pieces);
uint64_t sizeOf(const Pieces& pieces);

// The bytes of the pieces, in a buffer of about `bufferSize`, repeated into a file or a descriptor.
void writePieces(const std::string& path, const Pieces& pieces);
void writePiecesTo(int fd, const Pieces& pieces);

// Writes all the bytes to fd; false once the reader has gone away.
bool writeAll(int fd, const char* data, size_t length);
