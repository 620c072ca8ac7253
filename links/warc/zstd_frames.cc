/*
 * Decompresses a zstd file piece by piece, each successful step appending bytes to the caller's
 * held buffer. The input lies in a sliding window where inStart marks the next byte to use and
 * inOrigin turns window positions into file offsets for damage lines and member marks.
 * fillFromZstd picks its branch from the inFrame and seeking flags, so one call continues where
 * the last one stopped. startZstdFrames has to run before the first fill, and endZstdFrames gives
 * back what the reader holds.
 */
#include "links/warc/zstd_frames.h"

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "links/common/out_of_memory.h"

namespace {

constexpr size_t kInBlock = size_t{1} << 20;
constexpr size_t kOutBlock = size_t{1} << 20;
// A dictionary larger than this is taken for damage: trained ones are a few hundred KiB.
constexpr size_t kLongestDictionary = size_t{8} << 20;
// A frame may ask for a window up to this: what stays within the memory a run may take.
constexpr int kWindowLogMax = 23;
constexpr uint32_t kFrameMagic = 0xFD2FB528;
constexpr uint32_t kDictionaryFrameMagic = 0x184D2A5D;
constexpr uint32_t kSkippableMask = 0xFFFFFFF0;
constexpr uint32_t kSkippableMagic = 0x184D2A50;

// Shifting single bytes gives the same number on any host byte order and needs no alignment. The
// bytes 28 B5 2F FD come out as 0xFD2FB528, which is kFrameMagic.
uint32_t littleEndian32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return uint32_t{u[0]} | uint32_t{u[1]} << 8 | uint32_t{u[2]} << 16 | uint32_t{u[3]} << 24;
}

// The mask ignores the low four bits, so 0x184D2A50 to 0x184D2A5F all match, the dictionary magic
// 0x184D2A5D among them.
bool isSkippable(uint32_t magic) { return (magic & kSkippableMask) == kSkippableMagic; }

// Drops the bytes before `keep`, then reads until `want` bytes are there past inStart or the file ends.
apr_status_t readIn(ZstdFrames* zstd, size_t keep, size_t want) {
  // keep may not exceed inStart, or inStart would wrap below zero. The callers pass inStart
  // itself, which leaves it at 0. The slide here and the realloc below both make earlier pointers
  // into the window stale.
  if (keep) {
    std::memmove(zstd->in, zstd->in + keep, zstd->inEnd - keep);
    zstd->inEnd -= keep;
    zstd->inStart -= keep;
    zstd->inOrigin += keep;
  }
  const size_t capacity = zstd->inStart + want;
  if (capacity > zstd->inCapacity) {
    char* grown = static_cast<char*>(std::realloc(zstd->in, capacity));
    if (!grown) exitOutOfMemory();
    zstd->in = grown;
    zstd->inCapacity = capacity;
  }
  // One read may give less than asked, hence the loop. Reaching the file's end is still
  // APR_SUCCESS, so a caller that needs an exact length has to compare inEnd with inStart
  // afterwards.
  while (zstd->inEnd < zstd->inStart + want && !zstd->source->atEnd) {
    size_t got = 0;
    const apr_status_t status =
        readArchive(zstd->source, zstd->in + zstd->inEnd, zstd->inStart + want - zstd->inEnd, &got);
    if (status != APR_SUCCESS) return status;
    zstd->inEnd += got;
  }
  return APR_SUCCESS;
}

// Damage at `at` (a file offset): the search for the next frame starts after it.
StreamFill broken(ZstdFrames* zstd, WarcDamage* damage, uint64_t at, const char* what) {
  reportDamage(damage, at, what);
  zstd->inFrame = false;
  zstd->seeking = true;
  // The frame's start may still be in the window, also when the decoder took none of it.
  if (at >= zstd->inOrigin && at < zstd->inOrigin + zstd->inEnd) {
    // The extra 1 steps past the broken frame's own magic, which the search would otherwise find
    // again without end. With inOrigin 1000 and damage at 1200, the search starts at index 201. If
    // the start has already slid out of the window, inStart stays where the decoder left it.
    zstd->inStart = static_cast<size_t>(at - zstd->inOrigin) + 1;
  }
  return StreamBroken;
}

// The dictionary in a skippable frame of `size` bytes at inStart: as it is, or itself zstd-compressed.
bool loadDictionary(ZstdFrames* zstd, const char* bytes, size_t size) {
  if (size >= 4 && littleEndian32(bytes) == kFrameMagic) {
    // The output buffer is sized from the frame header, so a compressed dictionary that does not
    // state its length is refused.
    const unsigned long long length = ZSTD_getFrameContentSize(bytes, size);
    if (length == ZSTD_CONTENTSIZE_ERROR || length == ZSTD_CONTENTSIZE_UNKNOWN || length > kLongestDictionary) {
      return false;
    }
    // malloc(0) may return null, which would pass for exhausted memory, so at least one byte is
    // asked for.
    char* plain = static_cast<char*>(std::malloc(std::max<size_t>(1, static_cast<size_t>(length))));
    if (!plain) exitOutOfMemory();
    const size_t made = ZSTD_decompress(plain, static_cast<size_t>(length), bytes, size);
    const bool ok = !ZSTD_isError(made);
    // ZSTD_createDDict copies the content, so the plain bytes can be freed right after it.
    if (ok) zstd->dictionary = ZSTD_createDDict(plain, made);
    std::free(plain);
    return ok && zstd->dictionary;
  }
  zstd->dictionary = ZSTD_createDDict(bytes, size);
  return zstd->dictionary != nullptr;
}

}  // namespace

bool beginsZstd(const char* bytes, size_t n) {
  if (n < 4) return false;
  const uint32_t magic = littleEndian32(bytes);
  return magic == kFrameMagic || isSkippable(magic);
}

void startZstdFrames(ZstdFrames* zstd, ArchiveSource* source, const char* first, size_t n) {
  *zstd = ZstdFrames{};
  zstd->source = source;
  zstd->context = ZSTD_createDCtx();
  if (!zstd->context) exitOutOfMemory();
  // A window log of 23 is 8 MiB. A frame that asks for more fails in ZSTD_decompressStream, and
  // fillFromZstd reports it with a message of its own.
  ZSTD_DCtx_setParameter(zstd->context, ZSTD_d_windowLogMax, kWindowLogMax);
  zstd->in = static_cast<char*>(std::malloc(std::max<size_t>(n, 1)));
  if (!zstd->in) exitOutOfMemory();
  // These n bytes are already gone from the source, so they become the window's start at file
  // offset 0 and later reads append behind them.
  std::memcpy(zstd->in, first, n);
  zstd->inCapacity = std::max<size_t>(n, 1);
  zstd->inEnd = n;
}

void endZstdFrames(ZstdFrames* zstd) {
  ZSTD_freeDDict(zstd->dictionary);
  ZSTD_freeDCtx(zstd->context);
  std::free(zstd->in);
  releaseMemberMarks(&zstd->marks);
  *zstd = ZstdFrames{};
}

// Each turn of the loop tops up the window and then handles one state: inside a frame, seeking
// after damage, or at the start of a new frame. StreamEnded stands for a failed read as well as
// for the file's end, so the caller has to look at *readStatus to tell them apart.
StreamFill fillFromZstd(ZstdFrames* zstd, HeldBytes* held, WarcDamage* damage, apr_status_t* readStatus) {
  *readStatus = APR_SUCCESS;
  for (;;) {
    // Topping up here keeps a frame header from being split by the window's edge. Below this
    // point, fewer than 4 or 8 bytes can therefore only mean that the file ends.
    if (zstd->inEnd - zstd->inStart < ZSTD_FRAMEHEADERSIZE_MAX && !zstd->source->atEnd) {
      *readStatus = readIn(zstd, zstd->inStart, kInBlock);
      if (*readStatus != APR_SUCCESS) return StreamEnded;
    }
    const size_t have = zstd->inEnd - zstd->inStart;
    const char* const at = zstd->in + zstd->inStart;
    const uint64_t atOffset = zstd->inOrigin + zstd->inStart;
    if (zstd->inFrame) {
      if (have == 0) {
        zstd->inFrame = false;
        reportDamage(damage, zstd->frameStart, "zstd frame cut short: the file ends inside it");
        return StreamBroken;
      }
      reserveHeld(held, kOutBlock);
      ZSTD_inBuffer input{at, have, 0};
      ZSTD_outBuffer output{held->bytes + held->end, std::min(held->capacity - held->end, kOutBlock), 0};
      const size_t r = ZSTD_decompressStream(zstd->context, &output, &input);
      // Both positions advance before the error check, so whatever was decoded ahead of the damage
      // stays in held.
      zstd->inStart += input.pos;
      held->end += output.pos;
      if (ZSTD_isError(r)) {
        if (ZSTD_getErrorCode(r) == ZSTD_error_memory_allocation) exitOutOfMemory();
        if (ZSTD_getErrorCode(r) == ZSTD_error_frameParameter_windowTooLarge) {
          return broken(zstd, damage, zstd->frameStart, "zstd frame needs a window over 8 MiB");
        }
        return broken(zstd, damage, zstd->frameStart, "bad zstd frame");
      }
      // Zero is libzstd's sign that the frame is fully decoded and flushed, so the next turn
      // expects a new magic number.
      if (r == 0) zstd->inFrame = false;
      // A step may consume input, such as a frame header, without producing output. Looping on
      // then keeps StreamFilled true to its meaning that bytes were added.
      if (output.pos) return StreamFilled;
      continue;
    }
    if (zstd->seeking) {
      size_t from = 0;
      while (from + 4 <= have && !beginsZstd(at + from, 4)) ++from;
      if (from + 4 <= have) {
        zstd->inStart += from;
        zstd->seeking = false;
        continue;
      }
      // The last three bytes may begin a magic number.
      zstd->inStart = zstd->inEnd - std::min<size_t>(have, 3);
      if (zstd->source->atEnd) {
        zstd->inStart = zstd->inEnd;
        return StreamEnded;
      }
      *readStatus = readIn(zstd, zstd->inStart, kInBlock);
      if (*readStatus != APR_SUCCESS) return StreamEnded;
      continue;
    }
    if (have == 0) return StreamEnded;
    if (have < 4 || !beginsZstd(at, 4)) {
      reportDamage(damage, atOffset, "not a zstd frame");
      zstd->seeking = true;
      // have is at least 1 here, so the step stays inside the window. The search that follows is
      // silent, which gives one damage line for a whole stretch of foreign bytes.
      zstd->inStart += 1;
      return StreamBroken;
    }
    const uint32_t magic = littleEndian32(at);
    if (isSkippable(magic)) {
      if (have < 8) {
        reportDamage(damage, atOffset, "zstd frame cut short: the file ends inside it");
        zstd->inStart = zstd->inEnd;
        return StreamBroken;
      }
      // Held in 64 bits, so that adding the 8 header bytes to a size near 4 GiB does not wrap.
      const uint64_t size = littleEndian32(at + 4);
      // pastFirst is set by ordinary frames alone, so other skippable frames may precede the
      // dictionary. A later frame with the same magic is passed over like any skippable one.
      const bool dictionary = magic == kDictionaryFrameMagic && !zstd->pastFirst && !zstd->dictionary;
      if (dictionary) {
        // Tested before readIn, because the whole dictionary frame has to lie in the window at
        // once and the size field could ask for gigabytes.
        if (size > kLongestDictionary) return broken(zstd, damage, atOffset, "bad zstd dictionary");
        *readStatus = readIn(zstd, zstd->inStart, static_cast<size_t>(8 + size));
        if (*readStatus != APR_SUCCESS) return StreamEnded;
        if (zstd->inEnd - zstd->inStart < 8 + size) {
          reportDamage(damage, atOffset, "zstd frame cut short: the file ends inside it");
          zstd->inStart = zstd->inEnd;
          return StreamBroken;
        }
        if (!loadDictionary(zstd, zstd->in + zstd->inStart + 8, static_cast<size_t>(size))) {
          return broken(zstd, damage, atOffset, "bad zstd dictionary");
        }
        zstd->inStart += static_cast<size_t>(8 + size);
        continue;
      }
      // Any other skippable frame is the writer's own: passed over as it comes.
      uint64_t left = 8 + size;
      while (left) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zstd->inEnd - zstd->inStart));
        zstd->inStart += n;
        left -= n;
        // Leaving before the atEnd test matters for a skippable frame that closes the file
        // exactly: it is complete, not cut short.
        if (!left) break;
        if (zstd->source->atEnd) {
          reportDamage(damage, atOffset, "zstd frame cut short: the file ends inside it");
          return StreamBroken;
        }
        *readStatus = readIn(zstd, zstd->inStart, kInBlock);
        if (*readStatus != APR_SUCCESS) return StreamEnded;
      }
      continue;
    }
    zstd->pastFirst = true;
    zstd->frameStart = atOffset;
    // inStart stays on the magic number because the decoder reads the header itself. The mark
    // pairs the stream offset of the frame's first decompressed byte with the frame's file offset.
    addMemberMark(&zstd->marks, heldOffset(held, held->end), atOffset);
    // The session reset drops a half-decoded frame left by damage but keeps the window limit. It
    // has to precede ZSTD_DCtx_refDDict, which libzstd refuses in the middle of a frame.
    ZSTD_DCtx_reset(zstd->context, ZSTD_reset_session_only);
    if (zstd->dictionary) ZSTD_DCtx_refDDict(zstd->context, zstd->dictionary);
    zstd->inFrame = true;
  }
}
