#include "links/warc/read_warc.h"

#include <apr_pools.h>
#include <apr_strings.h>

#include <algorithm>
#include <cstring>

#include "links/common/out_of_memory.h"
#include "links/output/link_output.h"
#include "links/warc/gzip_members.h"
#include "links/warc/held_bytes.h"
#include "links/warc/record_header.h"
#include "links/warc/record_links.h"

namespace {

constexpr size_t kBlock = size_t{1} << 20;
// Blocks of other records up to this size are held too, so that a lying length can be found out.
constexpr uint64_t kHeldBlock = uint64_t{1} << 20;
constexpr char kEndOfRecord[] = "\r\n\r\n";

enum LoopState {
  Seeking,    // for the next record's header
  InBlock,    // a record's block is being read: held from its start for a page, passed over for others
  AtTrailer,  // a passed-over block has ended: its CR LF CR LF must follow
};

struct RecordLoop {
  ArchiveSource* source;
  const DocumentScan* scan;
  WarcDamage* damage;
  bool gzip;
  GzipMembers members;
  HeldBytes held;
  PayloadBuffers buffers;
  apr_pool_t* recordPool;
  LoopState state;
  bool atLineStart;      // held.start begins a line: a header may begin there
  bool quiet;            // after damage reported: the bytes passed over until the next header are not
  bool resuming;         // a search for a header goes on at held.start, the kept tail of the bytes searched
  bool resumeAtLine;     // and held.start begins a line
  bool ended;            // the source has nothing more
  uint64_t recordStart;  // the stream offset of the current record's header
  uint64_t skipLeft;     // bytes of a passed-over block still to come
  bool page;             // the current record may carry a page
  bool holdBlock;        // its block is held whole: a page's, or one small enough to search after damage
  bool useKnown;         // a large page's block has shown what it is
  RecordFields fields;
};

// The offset damage is reported at: the file's own, or the gzip member's that holds it.
uint64_t damageOffset(RecordLoop* loop, uint64_t streamOffset) {
  return loop->gzip ? memberAt(&loop->members, streamOffset) : streamOffset;
}

void report(RecordLoop* loop, uint64_t streamOffset, const char* what, const char* detail = nullptr,
            size_t detailLength = 0) {
  reportDamage(loop->damage, damageOffset(loop, streamOffset), what, detail, detailLength);
}

const char* copyField(apr_pool_t* pool, const char* p, size_t n) { return p ? apr_pstrmemdup(pool, p, n) : nullptr; }

void pageLinks(RecordLoop* loop, const char* block, size_t n) {
  reportRecordLinks(*loop->scan, loop->fields, block, n, &loop->buffers, loop->damage,
                    damageOffset(loop, loop->recordStart), loop->recordPool);
}

void beginRecord(RecordLoop* loop, const RecordHeader& header, size_t headerLength) {
  HeldBytes& held = loop->held;
  apr_pool_clear(loop->recordPool);
  loop->recordStart = heldOffset(&held, held.start);
  loop->fields = RecordFields{header.type,
                              header.contentLength,
                              copyField(loop->recordPool, header.targetUri, header.targetUriLength),
                              copyField(loop->recordPool, header.contentType, header.contentTypeLength),
                              header.contentTypeLength,
                              copyField(loop->recordPool, header.date, header.dateLength),
                              copyField(loop->recordPool, header.recordId, header.recordIdLength)};
  loop->quiet = false;
  if (header.truncated) {
    report(loop, loop->recordStart, "record truncated by its writer, WARC-Truncated", header.truncated,
           header.truncatedLength);
  }
  held.start += headerLength;
  loop->page = header.type == ResponseRecord || header.type == ResourceRecord;
  loop->holdBlock = loop->page || header.contentLength <= kHeldBlock;
  // A small block is held and read whatever it holds; a large one first shows whether it may be a page.
  loop->useKnown = header.contentLength <= kHeldBlock;
  loop->skipLeft = header.contentLength;
  loop->state = InBlock;
}

// After damage: the search for a header goes on from held.start.
void seekAfterDamage(RecordLoop* loop, bool atLineStart) {
  loop->state = Seeking;
  loop->quiet = true;
  loop->atLineStart = atLineStart;
  loop->resuming = false;
}

// The file ended inside the record, or a damaged gzip member broke it (reported already):
// a page's links up to there, then the search for the next record.
void cutRecord(RecordLoop* loop, bool reported) {
  HeldBytes& held = loop->held;
  if (!reported) report(loop, loop->recordStart, "record truncated: the file ends inside it");
  if (loop->page && loop->holdBlock && loop->state == InBlock) {
    pageLinks(loop, held.bytes + held.start, std::min<size_t>(heldLength(&held), loop->fields.contentLength));
  }
  held.start = held.end;
  seekAfterDamage(loop, true);
}

// A held block that does not end in CR LF CR LF, or that the file ends inside. A header
// inside it ends it there: its Content-Length was too long. Otherwise, when its bytes are all
// there, the length was too short; when they are not, the file was cut. False while a header
// that may end the block is not yet whole: the answer must not hang on how the bytes came.
bool heldBlockDamage(RecordLoop* loop) {
  HeldBytes& held = loop->held;
  const char* const block = held.bytes + held.start;
  const char* const end = held.bytes + held.end;
  const uint64_t claimed = loop->fields.contentLength;
  const size_t have = heldLength(&held);
  const char* next = findRecordHeader(block, end, false);
  if (next && static_cast<uint64_t>(next - block) < claimed + 4) {
    RecordHeader header;
    size_t length = 0;
    if (readRecordHeader(next, end, &header, &length) == HeaderIncomplete && !loop->ended) return false;
  }
  if (next && static_cast<uint64_t>(next - block) < claimed + 4) {
    report(loop, loop->recordStart, "Content-Length does not end the record");
    size_t n = static_cast<size_t>(next - block);
    if (n >= 4 && std::memcmp(next - 4, kEndOfRecord, 4) == 0) n -= 4;
    if (loop->page) pageLinks(loop, block, n);
    held.start += static_cast<size_t>(next - block);
    seekAfterDamage(loop, true);
  } else if (have >= claimed + 4) {
    report(loop, loop->recordStart, "Content-Length does not end the record");
    if (loop->page) pageLinks(loop, block, static_cast<size_t>(claimed));
    held.start += static_cast<size_t>(claimed);
    seekAfterDamage(loop, false);
  } else {
    cutRecord(loop, false);
  }
  return true;
}

// Reads what held allows; false when more bytes are needed.
bool step(RecordLoop* loop) {
  HeldBytes& held = loop->held;
  if (loop->state == Seeking) {
    // Line ends between records are no damage.
    if (loop->atLineStart) {
      while (held.start < held.end && (held.bytes[held.start] == '\r' || held.bytes[held.start] == '\n')) ++held.start;
    }
    if (held.start == held.end) return false;
    const char* const p = held.bytes + held.start;
    const char* const end = held.bytes + held.end;
    if (loop->atLineStart) {
      RecordHeader header;
      size_t length = 0;
      const HeaderReading r = readRecordHeader(p, end, &header, &length);
      if (r == HeaderRead) {
        beginRecord(loop, header, length);
        return true;
      }
      if (r == HeaderIncomplete) {
        if (!loop->ended) return false;
        loop->recordStart = heldOffset(&held, held.start);
        cutRecord(loop, loop->quiet);
        return true;
      }
    }
    if (!loop->quiet) report(loop, heldOffset(&held, held.start), "not a record header");
    loop->quiet = true;
    // A search cut by the end of the bytes goes on from its kept tail exactly as it would
    // have gone on whole, so that what is found does not hang on how the bytes came.
    const char* next =
        loop->resuming ? findRecordHeader(p, end, loop->resumeAtLine) : findRecordHeader(p + 1, end, p[0] == '\n');
    loop->resuming = false;
    if (next) {
      held.start = static_cast<size_t>(next - held.bytes);
      loop->atLineStart = true;
      return true;
    }
    // The last bytes may begin a version line that the next read completes.
    const size_t keep = std::min<size_t>(heldLength(&held) - 1, 6);
    held.start = held.end - keep;
    loop->atLineStart = false;
    loop->resuming = true;
    loop->resumeAtLine = held.bytes[held.start - 1] == '\n';
    if (loop->ended) held.start = held.end;
    return false;
  }
  const size_t have = heldLength(&held);
  if (loop->state == InBlock && loop->page && !loop->useKnown) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(have, loop->fields.contentLength));
    const BlockUse use =
        blockUse(loop->fields, held.bytes + held.start, n, n == loop->fields.contentLength || loop->ended);
    if (use == BlockUndecided) return false;
    loop->useKnown = true;
    if (use == BlockPassedOver) loop->page = loop->holdBlock = false;
    return true;
  }
  if (loop->state == InBlock && loop->holdBlock) {
    const uint64_t length = loop->fields.contentLength;
    if (have < length + 4 && !loop->ended) return false;
    const char* const block = held.bytes + held.start;
    if (have < length + 4 || std::memcmp(block + length, kEndOfRecord, 4) != 0) return heldBlockDamage(loop);
    if (loop->page) pageLinks(loop, block, static_cast<size_t>(length));
    held.start += static_cast<size_t>(length) + 4;
    loop->state = Seeking;
    loop->atLineStart = true;
    return true;
  }
  if (loop->state == InBlock) {
    const size_t passed = static_cast<size_t>(std::min<uint64_t>(loop->skipLeft, have));
    held.start += passed;
    loop->skipLeft -= passed;
    if (loop->skipLeft) {
      if (!loop->ended) return false;
      cutRecord(loop, false);
      return true;
    }
    loop->state = AtTrailer;
    return true;
  }
  // AtTrailer
  if (have < 4) {
    if (!loop->ended) return false;
    if (std::memcmp(held.bytes + held.start, kEndOfRecord, have) != 0) {
      report(loop, loop->recordStart, "Content-Length does not end the record");
    } else {
      report(loop, loop->recordStart, "record truncated: the file ends inside it");
    }
    held.start = held.end;
    seekAfterDamage(loop, true);
    return true;
  }
  if (std::memcmp(held.bytes + held.start, kEndOfRecord, 4) != 0) {
    report(loop, loop->recordStart, "Content-Length does not end the record");
    seekAfterDamage(loop, held.start > 0 && held.bytes[held.start - 1] == '\n');
    return true;
  }
  held.start += 4;
  loop->state = Seeking;
  loop->atLineStart = true;
  return true;
}

// More bytes into held. GzipBroken when a damaged member broke the stream.
GzipFill fill(RecordLoop* loop, apr_status_t* status) {
  if (loop->gzip) return fillFromGzip(&loop->members, &loop->held, loop->damage, status);
  char* to = reserveHeld(&loop->held, roomFor(loop->source, kBlock));
  size_t got = 0;
  *status = readArchive(loop->source, to, loop->held.capacity - loop->held.end, &got);
  if (*status != APR_SUCCESS || got == 0) return GzipEnded;
  loop->held.end += got;
  return GzipFilled;
}

}  // namespace

apr_status_t readWarc(ArchiveSource* source, const DocumentScan& scan, WarcDamage* damage, apr_pool_t* pool) {
  RecordLoop loop{};
  loop.source = source;
  loop.scan = &scan;
  loop.damage = damage;
  loop.state = Seeking;
  loop.atLineStart = true;
  if (apr_pool_create(&loop.recordPool, pool) != APR_SUCCESS) exitOutOfMemory();

  // The first bytes tell a gzip file from a plain one; they stay held for a plain one.
  apr_status_t status = APR_SUCCESS;
  while (heldLength(&loop.held) < 2 && !source->atEnd && status == APR_SUCCESS) {
    char* to = reserveHeld(&loop.held, 2);
    size_t got = 0;
    status = readArchive(source, to, 2 - heldLength(&loop.held), &got);
    loop.held.end += got;
  }
  const HeldBytes& first = loop.held;
  loop.gzip = heldLength(&first) == 2 && static_cast<unsigned char>(first.bytes[0]) == 0x1F &&
              static_cast<unsigned char>(first.bytes[1]) == 0x8B;
  if (loop.gzip) {
    startGzipMembers(&loop.members, source);
    // The two bytes read go back in front of the members' window.
    loop.members.in = static_cast<char*>(std::malloc(2));
    if (!loop.members.in) exitOutOfMemory();
    std::memcpy(loop.members.in, first.bytes, 2);
    loop.members.inCapacity = 2;
    loop.members.inEnd = 2;
    loop.held.start = loop.held.end = 0;
  }
  // Once a write has failed nothing more is written: the rest of the archive would be read for nothing.
  while (status == APR_SUCCESS && !linkOutputFailed()) {
    while (step(&loop)) {
    }
    if (loop.ended) break;
    const GzipFill r = fill(&loop, &status);
    if (r == GzipEnded) loop.ended = true;
    if (r == GzipBroken) {
      // The bytes before the break are read first; then the record they leave open is cut.
      while (step(&loop)) {
      }
      if (loop.state != Seeking || heldLength(&loop.held)) cutRecord(&loop, true);
      loop.held.start = loop.held.end;
      seekAfterDamage(&loop, true);
    }
  }
  if (loop.gzip) endGzipMembers(&loop.members);
  releaseHeld(&loop.held);
  releasePayloadBuffers(&loop.buffers);
  apr_pool_destroy(loop.recordPool);
  return status;
}
