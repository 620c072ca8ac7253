#include "links/warc/gzip_members.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "links/common/out_of_memory.h"

namespace {

constexpr size_t kAhead = size_t{1} << 20;          // a member of this much or less is always tried whole
constexpr size_t kWholeInLimit = size_t{4} << 20;   // past this a member is inflated piece by piece
constexpr size_t kWholeOutLimit = size_t{8} << 20;  // and past this much output too
constexpr size_t kStreamOut = size_t{1} << 20;
constexpr size_t kFirstRoom = size_t{64} << 10;  // the least output room a member is tried in

// Drops the bytes before `keep`, then reads until the window is full or the file ends.
apr_status_t readIn(GzipMembers* gzip, size_t keep, size_t capacity) {
  if (keep) {
    std::memmove(gzip->in, gzip->in + keep, gzip->inEnd - keep);
    gzip->inEnd -= keep;
    gzip->inStart -= keep;
    gzip->inOrigin += keep;
  }
  // The bytes kept, and room for the rest of a file of known size.
  capacity = std::max(gzip->inEnd + 1, std::min(capacity, gzip->inEnd + roomFor(gzip->source, capacity)));
  if (capacity > gzip->inCapacity) {
    char* grown = static_cast<char*>(std::realloc(gzip->in, capacity));
    if (!grown) exitOutOfMemory();
    gzip->in = grown;
    gzip->inCapacity = capacity;
  }
  while (gzip->inEnd < gzip->inCapacity && !gzip->source->atEnd) {
    size_t got = 0;
    const apr_status_t status = readArchive(gzip->source, gzip->in + gzip->inEnd, gzip->inCapacity - gzip->inEnd, &got);
    if (status != APR_SUCCESS) return status;
    gzip->inEnd += got;
  }
  return APR_SUCCESS;
}

void markMember(GzipMembers* gzip, uint64_t streamOffset) {
  if (gzip->markCount == gzip->markCapacity) {
    const size_t capacity = gzip->markCapacity ? gzip->markCapacity * 2 : 16;
    auto* grown = static_cast<MemberMark*>(std::realloc(gzip->marks, capacity * sizeof(MemberMark)));
    if (!grown) exitOutOfMemory();
    gzip->marks = grown;
    gzip->markCapacity = capacity;
  }
  gzip->marks[gzip->markCount++] = MemberMark{streamOffset, gzip->memberStart};
}

bool magicAt(const char* p) {
  return static_cast<unsigned char>(p[0]) == 0x1F && static_cast<unsigned char>(p[1]) == 0x8B && p[2] == 8;
}

// The member in the window from inStart, whole, into held: false when it must be inflated in pieces.
bool decompressWhole(GzipMembers* gzip, HeldBytes* held, apr_status_t* readStatus) {
  // Pages of the room that the output does not reach are never touched: only the largest record costs memory.
  size_t room = std::min(kWholeOutLimit, std::max<size_t>(kFirstRoom, 4 * (gzip->inEnd - gzip->inStart)));
  for (;;) {
    reserveHeld(held, room);
    size_t used = 0;
    size_t made = 0;
    const libdeflate_result r =
        libdeflate_gzip_decompress_ex(gzip->whole, gzip->in + gzip->inStart, gzip->inEnd - gzip->inStart,
                                      held->bytes + held->end, held->capacity - held->end, &used, &made);
    if (r == LIBDEFLATE_SUCCESS) {
      held->end += made;
      gzip->inStart += used;
      return true;
    }
    if (r == LIBDEFLATE_INSUFFICIENT_SPACE) {
      if (held->capacity - held->end >= kWholeOutLimit) return false;
      room = std::min(kWholeOutLimit, 4 * (held->capacity - held->end));
      continue;
    }
    // Damaged, or longer than the window: the window grows while the member may yet fit.
    const size_t have = gzip->inEnd - gzip->inStart;
    if (gzip->source->atEnd || have >= kWholeInLimit) return false;
    *readStatus = readIn(gzip, gzip->inStart, std::max(gzip->inCapacity, 2 * have));
    if (*readStatus != APR_SUCCESS) return false;
  }
}

}  // namespace

void startGzipMembers(GzipMembers* gzip, ArchiveSource* source) {
  *gzip = GzipMembers{};
  gzip->source = source;
  gzip->whole = libdeflate_alloc_decompressor();
  if (!gzip->whole) exitOutOfMemory();
}

void endGzipMembers(GzipMembers* gzip) {
  if (gzip->streamReady) inflateEnd(&gzip->stream);
  libdeflate_free_decompressor(gzip->whole);
  std::free(gzip->in);
  std::free(gzip->marks);
  *gzip = GzipMembers{};
}

uint64_t memberAt(GzipMembers* gzip, uint64_t streamOffset) {
  size_t last = 0;
  while (last + 1 < gzip->markCount && gzip->marks[last + 1].streamOffset <= streamOffset) ++last;
  if (last) {
    std::memmove(gzip->marks, gzip->marks + last, (gzip->markCount - last) * sizeof(MemberMark));
    gzip->markCount -= last;
  }
  return gzip->markCount ? gzip->marks[0].fileOffset : gzip->inOrigin + gzip->inStart;
}

GzipFill fillFromGzip(GzipMembers* gzip, HeldBytes* held, WarcDamage* damage, apr_status_t* readStatus) {
  *readStatus = APR_SUCCESS;
  for (;;) {
    if (gzip->streaming) {
      z_stream& z = gzip->stream;
      if (gzip->inStart == gzip->inEnd) {
        if (gzip->source->atEnd) {
          gzip->streaming = false;
          reportDamage(damage, gzip->memberStart, "gzip member cut short: the file ends inside it");
          return GzipBroken;
        }
        // The member's start stays in the window while it is small, for the search after damage.
        const uint64_t inStartOffset = gzip->inOrigin + gzip->inStart;
        const bool keepStart = gzip->memberStart >= gzip->inOrigin && inStartOffset - gzip->memberStart < kWholeInLimit;
        const size_t keep = keepStart ? static_cast<size_t>(gzip->memberStart - gzip->inOrigin) : gzip->inStart;
        *readStatus = readIn(gzip, keep, std::max(gzip->inCapacity, gzip->inEnd - keep + kAhead));
        if (*readStatus != APR_SUCCESS) return GzipEnded;
        continue;
      }
      reserveHeld(held, kStreamOut);
      z.next_in = reinterpret_cast<Bytef*>(gzip->in + gzip->inStart);
      z.avail_in = static_cast<uInt>(std::min<size_t>(gzip->inEnd - gzip->inStart, UINT32_MAX));
      z.next_out = reinterpret_cast<Bytef*>(held->bytes + held->end);
      z.avail_out = static_cast<uInt>(std::min<size_t>(held->capacity - held->end, UINT32_MAX));
      const uInt inBefore = z.avail_in;
      const uInt outBefore = z.avail_out;
      const int r = inflate(&z, Z_NO_FLUSH);
      gzip->inStart += inBefore - z.avail_in;
      held->end += outBefore - z.avail_out;
      if (r == Z_STREAM_END) {
        gzip->streaming = false;
        return GzipFilled;
      }
      if (r == Z_MEM_ERROR) exitOutOfMemory();
      if (r == Z_DATA_ERROR || r == Z_NEED_DICT || r == Z_STREAM_ERROR) {
        gzip->streaming = false;
        reportDamage(damage, gzip->memberStart, "bad gzip member");
        // The next member may begin anywhere after this one's start, also inside what was inflated.
        gzip->seeking = true;
        if (gzip->memberStart >= gzip->inOrigin)
          gzip->inStart = static_cast<size_t>(gzip->memberStart - gzip->inOrigin) + 1;
        return GzipBroken;
      }
      if (outBefore != z.avail_out) return GzipFilled;
      continue;
    }

    if (gzip->inEnd - gzip->inStart < kAhead && !gzip->source->atEnd) {
      *readStatus = readIn(gzip, gzip->inStart, std::max(gzip->inCapacity, 4 * kAhead));
      if (*readStatus != APR_SUCCESS) return GzipEnded;
    }
    const size_t have = gzip->inEnd - gzip->inStart;
    if (gzip->seeking) {
      size_t at = gzip->inStart;
      while (at + 3 <= gzip->inEnd && !magicAt(gzip->in + at)) ++at;
      if (at + 3 <= gzip->inEnd) {
        gzip->inStart = at;
        gzip->seeking = false;
        continue;
      }
      // The last two bytes may begin the magic.
      gzip->inStart = gzip->inEnd - std::min<size_t>(have, 2);
      if (gzip->source->atEnd) {
        gzip->inStart = gzip->inEnd;
        return GzipEnded;
      }
      *readStatus = readIn(gzip, gzip->inStart, gzip->inCapacity);
      if (*readStatus != APR_SUCCESS) return GzipEnded;
      continue;
    }
    if (have == 0) return GzipEnded;
    if (have < 3 || !magicAt(gzip->in + gzip->inStart)) {
      reportDamage(damage, gzip->inOrigin + gzip->inStart, "not a gzip member");
      gzip->seeking = true;
      gzip->inStart += 1;
      return GzipBroken;
    }
    gzip->memberStart = gzip->inOrigin + gzip->inStart;
    markMember(gzip, heldOffset(held, held->end));
    if (decompressWhole(gzip, held, readStatus)) return GzipFilled;
    if (*readStatus != APR_SUCCESS) return GzipEnded;
    // The member's start may have moved in the window as it grew.
    gzip->inStart = static_cast<size_t>(gzip->memberStart - gzip->inOrigin);
    if (!gzip->streamReady) {
      if (inflateInit2(&gzip->stream, 16 + MAX_WBITS) != Z_OK) exitOutOfMemory();
      gzip->streamReady = true;
    } else {
      inflateReset(&gzip->stream);
    }
    gzip->streaming = true;
  }
}
