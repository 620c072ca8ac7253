// A gzip file read member by member: a whole member at once where it fits (libdeflate, the
// fast path), piece by piece through zlib where it does not or where it is damaged.
#pragma once

#include <zlib.h>

#include <apr_errno.h>

#include <cstddef>
#include <cstdint>

#include "links/warc/archive_source.h"
#include "links/warc/held_bytes.h"
#include "links/warc/warc_damage.h"

struct libdeflate_decompressor;

// Where a member's output begins in the decompressed stream, and the member in the file.
struct MemberMark {
  uint64_t streamOffset;
  uint64_t fileOffset;
};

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
  MemberMark* marks;     // the members whose output may still be held, in order
  size_t markCount;
  size_t markCapacity;
};

enum GzipFill {
  GzipFilled,  // bytes were appended
  GzipBroken,  // damage, reported: the stream breaks after the bytes held, and goes on
  GzipEnded,   // the file's end
};

void startGzipMembers(GzipMembers* gzip, ArchiveSource* source);
void endGzipMembers(GzipMembers* gzip);

// Appends decompressed bytes to held. A failed read comes back in *readStatus, as GzipEnded.
GzipFill fillFromGzip(GzipMembers* gzip, HeldBytes* held, WarcDamage* damage, apr_status_t* readStatus);

// The file offset of the member whose output holds the stream offset; the marks of members
// wholly before it are dropped, as nothing earlier will be asked for.
uint64_t memberAt(GzipMembers* gzip, uint64_t streamOffset);
