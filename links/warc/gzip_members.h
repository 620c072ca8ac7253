// A gzip file read member by member: a whole member at once where it fits (libdeflate, the
// fast path), piece by piece through zlib where it does not or where it is damaged.
#pragma once

#include <zlib.h>

#include <apr_errno.h>

#include <cstddef>
#include <cstdint>

#include "links/warc/archive_source.h"
#include "links/warc/held_bytes.h"
#include "links/warc/member_marks.h"
#include "links/warc/stream_fill.h"
#include "links/warc/warc_damage.h"

struct libdeflate_decompressor;

struct GzipMembers {
  ArchiveSource* source;
  char* in;  // the file's bytes from inOrigin on
  size_t inCapacity;
  size_t inStart;  // the next byte to decompress
  size_t inEnd;
  uint64_t inOrigin;  // the file offset of in[0]
  libdeflate_decompressor* whole;
  z_stream stream;
  bool streamReady;      // inflateInit2 has run
  bool streaming;        // a member is being inflated piece by piece
  bool seeking;          // after damage: looking for the next member's magic bytes
  uint64_t memberStart;  // the file offset of the member being read
  MemberMarks marks;
};

void startGzipMembers(GzipMembers* gzip, ArchiveSource* source);
void endGzipMembers(GzipMembers* gzip);

// Appends decompressed bytes to held. A failed read comes back in *readStatus, as StreamEnded.
StreamFill fillFromGzip(GzipMembers* gzip, HeldBytes* held, WarcDamage* damage, apr_status_t* readStatus);

// The file offset of the member whose output holds the stream offset.
inline uint64_t gzipMemberAt(GzipMembers* gzip, uint64_t streamOffset) {
  return memberAt(&gzip->marks, streamOffset, gzip->inOrigin + gzip->inStart);
}
