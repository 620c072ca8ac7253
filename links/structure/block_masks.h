// A block of up to 64 document bytes as bit masks: bit i of a mask is set when byte i of the
// block is of the mask's kind. The readers step from set bit to set bit of the masks their
// state waits for, instead of looking at every byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "links/structure/vector_path.h"

constexpr size_t kBlockBytes = 64;

struct BlockMasks {
  uint64_t lt;           // "<"
  uint64_t gt;           // ">"
  uint64_t doubleQuote;  // '"'
  uint64_t singleQuote;  // "'"
  uint64_t equals;       // "="
  uint64_t amp;          // "&"
  uint64_t space;        // tab, LF, VT, FF, CR, space: isspace in the default locale
  uint64_t slash;        // "/"
  uint64_t dash;         // "-"
  uint64_t bang;         // "!"
  uint64_t nul;          // NUL, an ordinary byte of the document that some states look at
  uint64_t cr;           // carriage return
  uint64_t lf;           // line feed
  uint64_t outside;      // every byte but 0x21 to 0x7E: those that end a name
};

// Classifies the n bytes at p, at most 64 of them (the window's last block may hold fewer):
// no byte at or after p + n is read, and bits n to 63 are clear in every mask. By the path
// chosen at start-up.
void classifyBlock(const char* p, size_t n, BlockMasks* masks);

// The one-byte-at-a-time reading that every wider path is checked against.
void classifyBlockPlain(const char* p, size_t n, BlockMasks* masks);

// By one path, so that the tests and the fuzz checks can hold each against the plain one;
// a path is only taken where blockPathRuns allows it.
void classifyBlockBy(VectorPath path, const char* p, size_t n, BlockMasks* masks);
bool blockPathRuns(VectorPath path);

// Text between tags waits for "<" alone: the lt mask of the n bytes at p (at most 64), by the
// same rules and paths, at the cost of one compare a load.
uint64_t classifyStarts(const char* p, size_t n);
uint64_t classifyStartsPlain(const char* p, size_t n);
uint64_t classifyStartsBy(VectorPath path, const char* p, size_t n);

// What the tag scanner's states wait for, the kinds it reads together already joined: a
// narrower classification of the same bytes, held against classifyBlockPlain's kinds.
struct TagMasks {
  uint64_t lt;           // "<"
  uint64_t gt;           // ">"
  uint64_t doubleQuote;  // '"'
  uint64_t singleQuote;  // "'"
  uint64_t space;        // tab, LF, VT, FF, CR, space
  uint64_t lf;           // line feed
  uint64_t nameEnd;      // outside | "/" | "=" | ">": every byte that ends a name
};
void classifyTagBlock(const char* p, size_t n, TagMasks* masks);
void classifyTagBlockPlain(const char* p, size_t n, TagMasks* masks);
void classifyTagBlockBy(VectorPath path, const char* p, size_t n, TagMasks* masks);

// The path classifyBlock takes in this process.
VectorPath chosenBlockPath();

// The bits from bit `from` on (0 to 63): what is left of a mask once a reader stands there.
inline uint64_t bitsFrom(uint64_t mask, size_t from) { return mask & (~uint64_t{0} << from); }

// The bits of the first n bytes (0 to 64).
inline uint64_t firstBits(size_t n) { return n >= kBlockBytes ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }
