// The tag scanner's place in the window's blocks. Blocks lie 64 bytes apart from where the
// window's scan began, so each is classified once however many searches step through it:
// for its "<" alone while the scan crosses text, for every kind a tag waits for once a tag
// is read in it. A search is answered from the set bits of its kinds' masks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "links/structure/block_masks.h"

struct TagBlocks {
  const char* origin;     // blocks lie at origin + 64 k; no search of the window starts before it
  uintptr_t startsBlock;  // the block whose "<" alone are classified, or 0
  uint64_t starts;
  uintptr_t tagBlock;  // the block whose kinds are all classified, or 0
  TagMasks tag;
  uint64_t notSpace;  // the tag block's bytes that are no white space
  VectorPath path;    // the chosen path, or another under test
};

inline bool isSpaceByte(char c) { return c == ' ' || static_cast<unsigned char>(c - 0x09) <= 0x0D - 0x09; }

inline void startTagBlocks(TagBlocks* blocks, const char* origin, VectorPath path) {
  blocks->origin = origin;
  blocks->startsBlock = 0;
  blocks->tagBlock = 0;
  blocks->path = path;
}

// How far p lies into the block at `block`: 64 or more when outside it (below it, it wraps).
inline size_t offsetIn(uintptr_t block, const char* p) { return reinterpret_cast<uintptr_t>(p) - block; }

// The block from which the masks of p's byte come.
inline const char* blockOf(const TagBlocks* blocks, const char* p) {
  return blocks->origin + (static_cast<size_t>(p - blocks->origin) & ~(kBlockBytes - 1));
}

inline void classifyTagBlockAt(TagBlocks* blocks, const char* block, const char* end) {
  const size_t left = static_cast<size_t>(end - block);
  const size_t n = left < kBlockBytes ? left : kBlockBytes;
  if (blocks->path == chosenBlockPath()) {
    classifyTagBlock(block, n, &blocks->tag);
  } else {
    classifyTagBlockBy(blocks->path, block, n, &blocks->tag);
  }
  blocks->notSpace = ~blocks->tag.space & firstBits(n);
  blocks->tagBlock = reinterpret_cast<uintptr_t>(block);
}

// The search past the tag block: block after block up to the window's end.
template <class Pick>
[[gnu::noinline]] const char* nextTagStopFar(TagBlocks* blocks, const char* p, const char* end, Pick pick) {
  if (p < blocks->origin) startTagBlocks(blocks, p, blocks->path);
  while (p < end) {
    const char* const block = blockOf(blocks, p);
    if (reinterpret_cast<uintptr_t>(block) != blocks->tagBlock) classifyTagBlockAt(blocks, block, end);
    const uint64_t bits = pick(blocks) >> (p - block);
    if (bits) return p + __builtin_ctzll(bits);
    p = block + kBlockBytes;
  }
  return end;
}

// The first byte at or after p, before end, of the kinds whose mask `pick` gives; end if none.
// Bits past the window's end are clear in every mask.
template <class Pick>
inline const char* nextTagStop(TagBlocks* blocks, const char* p, const char* end, Pick pick) {
  const size_t offset = offsetIn(blocks->tagBlock, p);
  if (offset < kBlockBytes) {
    // Shifted down rather than masked: the set bits below p drop out, and the count is p's distance.
    const uint64_t bits = pick(blocks) >> offset;
    if (bits) return p + __builtin_ctzll(bits);
  }
  return nextTagStopFar(blocks, p, end, pick);
}

// The next "<" past the blocks in hand: text, classified for "<" alone.
[[gnu::noinline]] inline const char* nextMarkupStartFar(TagBlocks* blocks, const char* p, const char* end) {
  if (p < blocks->origin) startTagBlocks(blocks, p, blocks->path);
  while (p < end) {
    const char* const block = blockOf(blocks, p);
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    uint64_t lt;
    if (at == blocks->tagBlock) {
      lt = blocks->tag.lt;
    } else {
      if (at != blocks->startsBlock) {
        const size_t left = static_cast<size_t>(end - block);
        const size_t n = left < kBlockBytes ? left : kBlockBytes;
        blocks->starts =
            blocks->path == chosenBlockPath() ? classifyStarts(block, n) : classifyStartsBy(blocks->path, block, n);
        blocks->startsBlock = at;
      }
      lt = blocks->starts;
    }
    const uint64_t bits = lt >> (p - block);
    if (bits) return p + __builtin_ctzll(bits);
    p = block + kBlockBytes;
  }
  return end;
}

inline const char* nextMarkupStart(TagBlocks* blocks, const char* p, const char* end) {
  size_t offset = offsetIn(blocks->tagBlock, p);
  uint64_t lt = blocks->tag.lt;
  if (offset >= kBlockBytes) {
    offset = offsetIn(blocks->startsBlock, p);
    lt = blocks->starts;
  }
  if (offset < kBlockBytes) {
    const uint64_t bits = lt >> offset;
    if (bits) return p + __builtin_ctzll(bits);
  }
  return nextMarkupStartFar(blocks, p, end);
}

// The first byte that is no name byte: outside 0x21 to 0x7E, or "/", "=" or ">".
inline const char* nextNameEnd(TagBlocks* blocks, const char* p, const char* end) {
  return nextTagStop(blocks, p, end, [](const TagBlocks* b) { return b->tag.nameEnd; });
}

// The first byte that is not white space. Inside a tag that is nearly always the first or
// the second byte: looked at before the masks, whose answer would have to wait for their load.
inline const char* nextNonSpace(TagBlocks* blocks, const char* p, const char* end) {
  if (p < end && !isSpaceByte(*p)) return p;
  if (++p < end && !isSpaceByte(*p)) return p;
  return nextTagStop(blocks, p, end, [](const TagBlocks* b) { return b->notSpace; });
}

// The end of an unquoted value: white space or ">".
inline const char* nextUnquotedEnd(TagBlocks* blocks, const char* p, const char* end) {
  return nextTagStop(blocks, p, end, [](const TagBlocks* b) { return b->tag.space | b->tag.gt; });
}

// The closing quote of a value, or a line feed before it.
inline const char* nextQuoteOrLineFeed(TagBlocks* blocks, const char* p, const char* end, char quote) {
  if (quote == '"')
    return nextTagStop(blocks, p, end, [](const TagBlocks* b) { return b->tag.doubleQuote | b->tag.lf; });
  return nextTagStop(blocks, p, end, [](const TagBlocks* b) { return b->tag.singleQuote | b->tag.lf; });
}

// The closing quote of a value, or a ">" before it.
inline const char* nextQuoteOrGt(TagBlocks* blocks, const char* p, const char* end, char quote) {
  if (quote == '"')
    return nextTagStop(blocks, p, end, [](const TagBlocks* b) { return b->tag.doubleQuote | b->tag.gt; });
  return nextTagStop(blocks, p, end, [](const TagBlocks* b) { return b->tag.singleQuote | b->tag.gt; });
}

// The next ">", where a comment may end.
inline const char* nextGt(TagBlocks* blocks, const char* p, const char* end) {
  return nextTagStop(blocks, p, end, [](const TagBlocks* b) { return b->tag.gt; });
}
