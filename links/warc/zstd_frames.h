// A zstd file read frame by frame through libzstd, in pieces of fixed size: one frame a
// record, or one for the whole archive; a dictionary in a leading skippable frame is used
// for every frame after it.
#pragma once

#include <apr_errno.h>

#include <cstddef>
#include <cstdint>

#include "links/warc/archive_source.h"
#include "links/warc/held_bytes.h"
#include "links/warc/member_marks.h"
#include "links/warc/stream_fill.h"
#include "links/warc/warc_damage.h"

struct ZSTD_DCtx_s;
struct ZSTD_DDict_s;

struct ZstdFrames {
  ArchiveSource* source;
  char* in;  // the file's bytes from inOrigin on
  size_t inCapacity;
  size_t inStart;  // the next byte to decompress
  size_t inEnd;
  uint64_t inOrigin;  // the file offset of in[0]
  ZSTD_DCtx_s* context;
  ZSTD_DDict_s* dictionary;  // null when the file has none
  bool inFrame;              // a frame is being decompressed
  bool seeking;              // after damage: looking for the next frame's magic number
  bool pastFirst;            // a frame has begun: no dictionary may come now
  uint64_t frameStart;       // the file offset of the frame being read
  MemberMarks marks;
};

// True when the bytes begin as a zstd file does: a frame, or a skippable frame.
bool beginsZstd(const char* bytes, size_t n);

// `first` holds the file's first bytes, already read from the source.
void startZstdFrames(ZstdFrames* zstd, ArchiveSource* source, const char* first, size_t n);
void endZstdFrames(ZstdFrames* zstd);

// Appends decompressed bytes to held. A failed read comes back in *readStatus, as StreamEnded.
StreamFill fillFromZstd(ZstdFrames* zstd, HeldBytes* held, WarcDamage* damage, apr_status_t* readStatus);

inline uint64_t zstdFrameAt(ZstdFrames* zstd, uint64_t streamOffset) {
  return memberAt(&zstd->marks, streamOffset, zstd->inOrigin + zstd->inStart);
}
