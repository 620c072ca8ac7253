#include "links/warc/read_warc.h"

#include <apr_pools.h>
#include <apr_strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "links/common/ascii_case.h"
#include "links/common/out_of_memory.h"
#include "links/output/link_output.h"
#include "links/warc/arc_header.h"
#include "links/warc/archive_kind.h"
#include "links/warc/gzip_members.h"
#include "links/warc/held_bytes.h"
#include "links/warc/record_header.h"
#include "links/warc/record_links.h"
#include "links/warc/zstd_frames.h"

namespace {

constexpr size_t kBlock = size_t{1} << 20;
// Blocks of other records up to this size are held too, so that a lying length can be found out.
constexpr uint64_t kHeldBlock = uint64_t{1} << 20;
constexpr char kEndOfRecord[] = "\r\n\r\n";

enum LoopState {
  AtStart,       // the first record's header, which tells a WARC file from an ARC file
  AtHeader,      // held.start begins a line: a record's header may begin there
  Searching,     // after damage: for the next header, from held.start on
  LongHeader,    // a header past kMaxRecordHeader, read line by line for its Content-Length
  Deciding,      // a large block that may be a page: its first bytes tell whether it is held
  HoldingPage,   // a page's block, held whole from its start
  StreamingPage, // a large page's block, read as it comes (feed)
  HoldingOther,  // a small block of another kind, held so that a lying length can be found out
  Passing,       // a block passed over as it comes
  AtTrailer,     // a passed-over block has ended: its CR LF CR LF must follow
};

struct RecordLoop {
  ArchiveSource* source;
  const DocumentScan* scan;
  WarcDamage* damage;
  ArchiveKind container;
  GzipMembers members;
  ZstdFrames frames;
  bool arc;              // ARC's URL lines, not WARC's headers
  size_t trailerLength;  // of kEndOfRecord after each block: none in an ARC file
  HeldBytes held;
  PayloadBuffers buffers;
  apr_pool_t* recordPool;
  LoopState state;
  bool quiet;            // after damage reported: the bytes passed over until the next header are not
  bool searchAtLine;     // Searching: held.start begins a line
  bool ended;            // the source has nothing more
  uint64_t recordStart;  // the stream offset of the current record's header
  uint64_t skipLeft;     // bytes of a passed-over block still to come
  uint64_t recordEnd;    // the stream offset its Content-Length ends it at, its CR LF CR LF included
  bool memberRecord;     // it began a member of its own: the next member that begins a header ends it
  uint64_t checkedTo;    // the members that begin before this offset begin no header
  bool inLongLine;       // LongHeader: held.start is inside a line passed over
  bool longHasLength;    // LongHeader: a Content-Length was read
  bool cutPending;       // a record the file seemed to end inside is read again: a header found tells a lie
  PageFeed feed;         // StreamingPage: the page its block's bytes before held.start went to
  uint64_t blockStart;   // StreamingPage: the stream offset of the block's first byte
  bool fedLine;          // StreamingPage: the last byte fed ends a line
  bool feedHeld;         // StreamingPage: a header begins inside the block: the rest is held to see if it ends it
  uint64_t cutAt;        // and that record's offset
  RecordFields fields;
};

// The offset damage is reported at: the file's own, or the gzip member's that holds it.
uint64_t damageOffset(RecordLoop* loop, uint64_t streamOffset) {
  if (loop->container == GzipArchive) return gzipMemberAt(&loop->members, streamOffset);
  if (loop->container == ZstdArchive) return zstdFrameAt(&loop->frames, streamOffset);
  return streamOffset;
}

MemberMarks* memberMarks(RecordLoop* loop) {
  if (loop->container == GzipArchive) return &loop->members.marks;
  if (loop->container == ZstdArchive) return &loop->frames.marks;
  return nullptr;
}

HeaderReading readHeader(const RecordLoop* loop, const char* p, const char* end, RecordHeader* header, size_t* length) {
  return loop->arc ? readArcHeader(p, end, header, length) : readRecordHeader(p, end, header, length);
}

const char* findHeader(const RecordLoop* loop, const char* from, const char* end, bool fromStartsLine) {
  return loop->arc ? findArcHeader(from, end, fromStartsLine) : findRecordHeader(from, end, fromStartsLine);
}

void report(RecordLoop* loop, uint64_t streamOffset, const char* what, const char* detail = nullptr,
            size_t detailLength = 0) {
  reportDamage(loop->damage, damageOffset(loop, streamOffset), what, detail, detailLength);
}

const char* copyField(apr_pool_t* pool, const char* p, size_t n) { return p ? apr_pstrmemdup(pool, p, n) : nullptr; }

// An ARC line's date, YYYYMMDDhhmmss, in the form of a WARC-Date, so that a record's date reads
// alike from either kind of file; a date of another length as it stands.
const char* arcDate(apr_pool_t* pool, const char* p, size_t n) {
  if (n != 14) return copyField(pool, p, n);
  return apr_psprintf(pool, "%.4s-%.2s-%.2sT%.2s:%.2s:%.2sZ", p, p + 4, p + 6, p + 8, p + 10, p + 12);
}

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
                              loop->arc ? arcDate(loop->recordPool, header.date, header.dateLength)
                                        : copyField(loop->recordPool, header.date, header.dateLength),
                              copyField(loop->recordPool, header.recordId, header.recordIdLength)};
  loop->quiet = false;
  if (header.truncated) {
    // A crawler cuts records at a size limit on purpose: said, but the archive is whole.
    reportNote(loop->damage, damageOffset(loop, loop->recordStart), "record truncated by its writer, WARC-Truncated",
               header.truncated, header.truncatedLength);
  }
  held.start += headerLength;
  loop->skipLeft = header.contentLength;
  loop->recordEnd = heldOffset(&held, held.start) + header.contentLength + loop->trailerLength;
  MemberMarks* const marks = memberMarks(loop);
  loop->memberRecord = marks && memberStartsAt(marks, loop->recordStart);
  // A member may begin the next record where the block begins.
  loop->checkedTo = heldOffset(&held, held.start) - 1;
  const bool page = header.type == ResponseRecord || header.type == ResourceRecord;
  const bool small = header.contentLength <= kHeldBlock;
  // A small block is held and read whatever it holds; a large one first shows whether it may be a page.
  loop->state = page ? (small ? HoldingPage : Deciding) : (small ? HoldingOther : Passing);
}

// After damage: the search for a header goes on from held.start, which begins a line or not.
void seekAfterDamage(RecordLoop* loop, bool atLineStart) {
  loop->quiet = true;
  loop->state = atLineStart ? AtHeader : Searching;
  loop->searchAtLine = false;
}

// StreamingPage: the block's bytes not yet fed.
uint64_t blockLeft(const RecordLoop* loop) {
  return loop->blockStart + loop->fields.contentLength - heldOffset(&loop->held, loop->held.start);
}

// The next n held bytes to the page.
void feedHeld(RecordLoop* loop, size_t n) {
  HeldBytes& held = loop->held;
  if (n == 0) return;
  const char* const p = held.bytes + held.start;
  feedPage(&loop->feed, p, n);
  loop->fedLine = p[n - 1] == '\n';
  held.start += n;
}

// The page ends after n held bytes more.
void endFeed(RecordLoop* loop, uint64_t n) {
  feedHeld(loop, static_cast<size_t>(n));
  finishPageFeed(&loop->feed, *loop->scan);
}

// The file ended inside the record, or a damaged gzip member broke it (reported already):
// a page's links up to there, then the search for the next record.
void cutRecord(RecordLoop* loop, bool reported) {
  HeldBytes& held = loop->held;
  if (!reported) report(loop, loop->recordStart, "record truncated: the file ends inside it");
  // A large page's first bytes that broke off before they told what it is are read as one.
  if (loop->state == HoldingPage || loop->state == Deciding) {
    pageLinks(loop, held.bytes + held.start, std::min<size_t>(heldLength(&held), loop->fields.contentLength));
  }
  if (loop->state == StreamingPage) endFeed(loop, std::min<uint64_t>(heldLength(&held), blockLeft(loop)));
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
  const bool page = loop->state == HoldingPage;
  const size_t trailer = loop->trailerLength;
  const char* next = findHeader(loop, block, end, false);
  const bool endsInside = next && static_cast<uint64_t>(next - block) < claimed + trailer;
  if (endsInside) {
    RecordHeader header;
    size_t length = 0;
    if (readHeader(loop, next, end, &header, &length) == HeaderIncomplete && !loop->ended) return false;
    report(loop, loop->recordStart, "Content-Length does not end the record");
    size_t n = static_cast<size_t>(next - block);
    if (n >= trailer && std::memcmp(next - trailer, kEndOfRecord, trailer) == 0) n -= trailer;
    if (page) pageLinks(loop, block, n);
    held.start += static_cast<size_t>(next - block);
    seekAfterDamage(loop, true);
  } else if (have >= claimed + trailer) {
    report(loop, loop->recordStart, "Content-Length does not end the record");
    if (page) pageLinks(loop, block, static_cast<size_t>(claimed));
    held.start += static_cast<size_t>(claimed);
    seekAfterDamage(loop, false);
  } else {
    cutRecord(loop, false);
  }
  return true;
}

// A passed-over block whose length does not end it, in a plain file that can be read again:
// the search for the next header goes back to the block's start, so a lie costs only its
// own record. False where the source cannot go back.
bool readBlockAgain(RecordLoop* loop) {
  if (loop->container != PlainArchive) return false;
  const uint64_t blockStart = loop->recordEnd - loop->fields.contentLength - loop->trailerLength;
  if (!rewindArchive(loop->source, blockStart)) return false;
  HeldBytes& held = loop->held;
  held.start = held.end = 0;
  held.origin = blockStart;
  loop->ended = false;
  loop->quiet = true;
  loop->state = Searching;
  // The block begins after its header's empty line.
  loop->searchAtLine = true;
  return true;
}

// In a file of a member a record, a member's end is its record's end, whatever its length
// claimed: a member within the block that begins a header ends the block there. True when
// one did; *wait when the bytes held do not tell yet.
bool memberEndsRecord(RecordLoop* loop, bool* wait) {
  *wait = false;
  if (!loop->memberRecord) return false;
  HeldBytes& held = loop->held;
  MemberMarks* const marks = memberMarks(loop);
  const uint64_t heldEnd = heldOffset(&held, held.end);
  const uint64_t limit = std::min(loop->recordEnd, heldEnd) - 1;
  uint64_t at = 0;
  while (loop->checkedTo < limit && memberStartAfter(marks, loop->checkedTo, limit, &at)) {
    const char* const p = held.bytes + (at - held.origin);
    RecordHeader header;
    size_t length = 0;
    const HeaderReading r = readHeader(loop, p, held.bytes + held.end, &header, &length);
    if (r == HeaderIncomplete && !loop->ended) {
      *wait = true;
      return false;
    }
    if (r != HeaderInvalid) {
      report(loop, loop->recordStart, "Content-Length does not end the record");
      const char* const block = held.bytes + held.start;
      size_t n = static_cast<size_t>(p - block);
      const size_t trailer = loop->trailerLength;
      if (n >= trailer && std::memcmp(p - trailer, kEndOfRecord, trailer) == 0) n -= trailer;
      if (loop->state == HoldingPage || loop->state == Deciding) pageLinks(loop, block, n);
      if (loop->state == StreamingPage) endFeed(loop, n);
      held.start = static_cast<size_t>(p - held.bytes);
      seekAfterDamage(loop, true);
      return true;
    }
    loop->checkedTo = at;
  }
  return false;
}

// Members wholly passed are asked for again only for damage in the record they are part of,
// which is reported at its start: a record of many members keeps the marks of the member it
// begins in and of those still ahead, so its members cost no memory each.
void forgetPassedMembers(RecordLoop* loop) {
  MemberMarks* const marks = memberMarks(loop);
  if (!marks) return;
  uint64_t from = heldOffset(&loop->held, loop->held.start);
  const bool inBlock = loop->state == Deciding || loop->state == HoldingPage || loop->state == StreamingPage ||
                       loop->state == HoldingOther || loop->state == Passing || loop->state == AtTrailer;
  // The members not yet asked whether they begin a header stay.
  if (inBlock && loop->memberRecord) from = std::min(from, loop->checkedTo);
  forgetMembersBetween(marks, loop->recordStart, from);
}

// Each state's step reads what held allows; false when more bytes are needed.

bool atHeader(RecordLoop* loop) {
  HeldBytes& held = loop->held;
  // Line ends between records are no damage.
  while (held.start < held.end && (held.bytes[held.start] == '\r' || held.bytes[held.start] == '\n')) ++held.start;
  if (held.start == held.end) return false;
  const char* const p = held.bytes + held.start;
  const char* const end = held.bytes + held.end;
  if (loop->state == AtStart) {
    // An ARC file's first line names the file; a prefix of it waits for the bytes that tell.
    const size_t n = std::min<size_t>(heldLength(&held), sizeof kArcFileStart - 1);
    const bool arcSoFar = std::memcmp(p, kArcFileStart, n) == 0;
    if (arcSoFar && n < sizeof kArcFileStart - 1 && !loop->ended) return false;
    if (arcSoFar && n == sizeof kArcFileStart - 1) {
      loop->arc = true;
      loop->trailerLength = 0;
    }
  }
  RecordHeader header;
  size_t length = 0;
  const HeaderReading r = readHeader(loop, p, end, &header, &length);
  if (r == HeaderIncomplete && !loop->ended) return false;
  // A record read again after its length ran past the end: only a header that reads, or is cut
  // by the end, tells that the length lied. One the search took for a header while its bytes
  // were still coming may turn out none, and the search goes on.
  if (loop->cutPending && r != HeaderInvalid) {
    report(loop, loop->cutAt, "Content-Length does not end the record");
    loop->cutPending = false;
  }
  if (r == HeaderRead) {
    beginRecord(loop, header, length);
    return true;
  }
  if (r == HeaderIncomplete) {
    loop->recordStart = heldOffset(&held, held.start);
    cutRecord(loop, loop->quiet);
    return true;
  }
  if (r == HeaderTooLong) {
    apr_pool_clear(loop->recordPool);
    loop->recordStart = heldOffset(&held, held.start);
    loop->fields = RecordFields{OtherRecord, 0, nullptr, nullptr, 0, nullptr, nullptr};
    loop->quiet = false;
    loop->inLongLine = false;
    loop->longHasLength = false;
    MemberMarks* const marks = memberMarks(loop);
    loop->memberRecord = marks && memberStartsAt(marks, loop->recordStart);
    loop->state = LongHeader;
    return true;
  }
  // A file that begins as a WARC record does, with a header that is none, is an archive damaged.
  if (loop->state == AtStart && !(heldLength(&held) >= 5 && std::memcmp(p, "WARC/", 5) == 0)) {
    reportFileKind(loop->damage, "not a web archive (no WARC or ARC header at offset 0)");
  } else if (!loop->quiet) {
    report(loop, heldOffset(&held, held.start), "not a record header");
  }
  loop->quiet = true;
  loop->searchAtLine = p[0] == '\n';
  ++held.start;
  loop->state = Searching;
  return true;
}

// A search cut by the end of the bytes goes on from its kept tail exactly as it would have
// gone on whole, so that what is found does not hang on how the bytes came.
bool searching(RecordLoop* loop) {
  HeldBytes& held = loop->held;
  if (held.start == held.end) {
    // The end may come when every byte before it was searched already.
    if (loop->ended && loop->cutPending) report(loop, loop->cutAt, "record truncated: the file ends inside it");
    if (loop->ended) loop->cutPending = false;
    return false;
  }
  const char* const p = held.bytes + held.start;
  const char* const next = findHeader(loop, p, held.bytes + held.end, loop->searchAtLine);
  if (next) {
    held.start = static_cast<size_t>(next - held.bytes);
    loop->state = AtHeader;
    return true;
  }
  if (loop->ended && loop->cutPending) report(loop, loop->cutAt, "record truncated: the file ends inside it");
  if (loop->ended) loop->cutPending = false;
  // The last bytes may begin a version line that the next read completes; the first byte
  // searched begins none.
  const size_t keep = std::min<size_t>(heldLength(&held) - 1, 6);
  held.start = held.end - keep;
  loop->searchAtLine = held.bytes[held.start - 1] == '\n';
  if (loop->ended) held.start = held.end;
  return false;
}

// Reads the lines of a header too long to hold as they come, keeping only its Content-Length;
// at its empty line its block is passed over by that length.
bool longHeader(RecordLoop* loop) {
  HeldBytes& held = loop->held;
  // A line longer than this is no Content-Length: it is passed over as it comes.
  constexpr size_t kLongestLine = 256;
  for (;;) {
    const char* const p = held.bytes + held.start;
    const char* const end = held.bytes + held.end;
    const size_t have = static_cast<size_t>(end - p);
    if (loop->inLongLine) {
      const char* const lf = static_cast<const char*>(std::memchr(p, '\n', have));
      if (!lf) {
        held.start = held.end;
        break;
      }
      held.start = static_cast<size_t>(lf + 1 - held.bytes);
      loop->inLongLine = false;
      continue;
    }
    if (have < 2) break;
    if (p[0] == '\r' && p[1] == '\n') {
      held.start += 2;
      char limit[64];
      std::snprintf(limit, sizeof limit, "record header longer than %zu bytes", kMaxRecordHeader);
      if (!loop->longHasLength) {
        report(loop, loop->recordStart, "not a record header");
        seekAfterDamage(loop, true);
        return true;
      }
      report(loop, loop->recordStart, limit);
      loop->recordEnd = heldOffset(&held, held.start) + loop->fields.contentLength + loop->trailerLength;
      loop->checkedTo = heldOffset(&held, held.start) - 1;
      loop->skipLeft = loop->fields.contentLength;
      loop->state = Passing;
      return true;
    }
    const char* const lf = static_cast<const char*>(std::memchr(p, '\n', std::min(have, kLongestLine)));
    if (!lf) {
      if (have < kLongestLine) break;
      loop->inLongLine = true;
      continue;
    }
    const char* lineEnd = lf > p && lf[-1] == '\r' ? lf - 1 : lf;
    constexpr char kName[] = "content-length:";
    const size_t nameLength = sizeof kName - 1;
    if (static_cast<size_t>(lineEnd - p) > nameLength && spanEqualsNoCase(p, nameLength, kName)) {
      const char* digit = p + nameLength;
      while (digit < lineEnd && (*digit == ' ' || *digit == '\t')) ++digit;
      while (lineEnd > digit && (lineEnd[-1] == ' ' || lineEnd[-1] == '\t')) --lineEnd;
      while (lineEnd - digit > 1 && *digit == '0') ++digit;
      uint64_t n = 0;
      bool number = lineEnd > digit && lineEnd - digit <= 18;
      for (const char* d = digit; number && d < lineEnd; ++d) {
        number = *d >= '0' && *d <= '9';
        n = n * 10 + static_cast<uint64_t>(*d - '0');
      }
      if (number) {
        loop->fields.contentLength = n;
        loop->longHasLength = true;
      }
    }
    held.start = static_cast<size_t>(lf + 1 - held.bytes);
  }
  if (!loop->ended) return false;
  cutRecord(loop, false);
  return true;
}

bool deciding(RecordLoop* loop) {
  HeldBytes& held = loop->held;
  bool wait = false;
  if (memberEndsRecord(loop, &wait)) return true;
  if (wait) return false;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(heldLength(&held), loop->fields.contentLength));
  const BlockUse use =
      blockUse(loop->fields, held.bytes + held.start, n, n == loop->fields.contentLength || loop->ended);
  if (use == BlockUndecided) return false;
  loop->state = use == BlockPassedOver ? Passing : HoldingPage;
  if (use == BlockMayBePage && startPageFeed(&loop->feed, *loop->scan, loop->fields, held.bytes + held.start, n,
                                             damageOffset(loop, loop->recordStart), loop->recordPool)) {
    loop->state = StreamingPage;
    loop->blockStart = heldOffset(&held, held.start);
    loop->fedLine = false;
    loop->feedHeld = false;
  }
  return true;
}

// A large page's block, fed to the page as it comes. Its end is found as a held block's is:
// the bytes the answer may hang on (a header that may begin inside the block, and the CR LF
// CR LF before it or at the block's end) are not fed until it is known, so the page is the
// one a held block would give.
bool streamingPage(RecordLoop* loop) {
  HeldBytes& held = loop->held;
  bool wait = false;
  if (memberEndsRecord(loop, &wait)) return true;
  if (wait) return false;
  const size_t trailer = loop->trailerLength;
  const char* const from = held.bytes + held.start;
  const char* const end = held.bytes + held.end;
  const bool atLine = heldOffset(&held, held.start) != loop->blockStart && loop->fedLine;
  const uint64_t left = blockLeft(loop);
  const char* next = findHeader(loop, from, end, atLine);
  if (next && static_cast<uint64_t>(next - from) >= left + trailer) next = nullptr;
  if (!loop->feedHeld) {
    if (next) {
      const size_t before = static_cast<size_t>(next - from);
      RecordHeader header;
      size_t length = 0;
      const bool incomplete = readHeader(loop, next, end, &header, &length) == HeaderIncomplete;
      feedHeld(loop, before > trailer ? before - trailer : 0);
      if (incomplete && !loop->ended) return false;
      loop->feedHeld = true;
      return true;
    }
    const uint64_t ready = std::min<uint64_t>(heldLength(&held), left);
    if (ready > trailer) feedHeld(loop, static_cast<size_t>(ready - trailer));
  }
  const char* const rest = held.bytes + held.start;
  const size_t have = heldLength(&held);
  const uint64_t restLeft = blockLeft(loop);
  if (have < restLeft + trailer && !loop->ended) return false;
  if (have >= restLeft + trailer && std::memcmp(rest + restLeft, kEndOfRecord, trailer) == 0) {
    endFeed(loop, restLeft);
    held.start += trailer;
    loop->state = AtHeader;
    return true;
  }
  if (next) {
    RecordHeader header;
    size_t length = 0;
    if (readHeader(loop, next, end, &header, &length) == HeaderIncomplete && !loop->ended) return false;
    report(loop, loop->recordStart, "Content-Length does not end the record");
    size_t n = static_cast<size_t>(next - rest);
    if (n >= trailer && std::memcmp(next - trailer, kEndOfRecord, trailer) == 0) n -= trailer;
    endFeed(loop, n);
    held.start = static_cast<size_t>(next - held.bytes);
    seekAfterDamage(loop, true);
  } else if (have >= restLeft + trailer) {
    report(loop, loop->recordStart, "Content-Length does not end the record");
    endFeed(loop, restLeft);
    seekAfterDamage(loop, false);
  } else {
    cutRecord(loop, false);
  }
  return true;
}

bool holding(RecordLoop* loop) {
  HeldBytes& held = loop->held;
  bool wait = false;
  if (memberEndsRecord(loop, &wait)) return true;
  if (wait) return false;
  const uint64_t length = loop->fields.contentLength;
  const size_t trailer = loop->trailerLength;
  const size_t have = heldLength(&held);
  if (have < length + trailer && !loop->ended) return false;
  const char* const block = held.bytes + held.start;
  if (have < length + trailer || std::memcmp(block + length, kEndOfRecord, trailer) != 0) return heldBlockDamage(loop);
  if (loop->state == HoldingPage) pageLinks(loop, block, static_cast<size_t>(length));
  held.start += static_cast<size_t>(length) + trailer;
  loop->state = AtHeader;
  return true;
}

bool passing(RecordLoop* loop) {
  HeldBytes& held = loop->held;
  bool wait = false;
  if (memberEndsRecord(loop, &wait)) return true;
  if (wait) return false;
  const size_t passed = static_cast<size_t>(std::min<uint64_t>(loop->skipLeft, heldLength(&held)));
  held.start += passed;
  loop->skipLeft -= passed;
  if (loop->skipLeft) {
    if (!loop->ended) return false;
    // Cut, or a length that runs past the end: a header inside the block tells which.
    const uint64_t at = loop->recordStart;
    if (readBlockAgain(loop)) {
      loop->cutPending = true;
      loop->cutAt = at;
      return true;
    }
    cutRecord(loop, false);
    return true;
  }
  loop->state = AtTrailer;
  return true;
}

bool atTrailer(RecordLoop* loop) {
  HeldBytes& held = loop->held;
  bool wait = false;
  if (memberEndsRecord(loop, &wait)) return true;
  if (wait) return false;
  const size_t have = heldLength(&held);
  const size_t trailer = loop->trailerLength;
  if (have < trailer) {
    if (!loop->ended) return false;
    const bool endsRight = std::memcmp(held.bytes + held.start, kEndOfRecord, have) == 0;
    report(loop, loop->recordStart,
           endsRight ? "record truncated: the file ends inside it" : "Content-Length does not end the record");
    if (!endsRight && readBlockAgain(loop)) return true;
    held.start = held.end;
    seekAfterDamage(loop, true);
    return true;
  }
  if (std::memcmp(held.bytes + held.start, kEndOfRecord, trailer) != 0) {
    report(loop, loop->recordStart, "Content-Length does not end the record");
    if (readBlockAgain(loop)) return true;
    seekAfterDamage(loop, held.start > 0 && held.bytes[held.start - 1] == '\n');
    return true;
  }
  held.start += trailer;
  loop->state = AtHeader;
  return true;
}

bool step(RecordLoop* loop) {
  switch (loop->state) {
    case AtStart:
    case AtHeader:
      return atHeader(loop);
    case Searching:
      return searching(loop);
    case LongHeader:
      return longHeader(loop);
    case Deciding:
      return deciding(loop);
    case HoldingPage:
    case HoldingOther:
      return holding(loop);
    case StreamingPage:
      return streamingPage(loop);
    case Passing:
      return passing(loop);
    case AtTrailer:
      return atTrailer(loop);
  }
  return false;
}

// More bytes into held. StreamBroken when a damaged member broke the stream.
StreamFill fill(RecordLoop* loop, apr_status_t* status) {
  forgetPassedMembers(loop);
  if (loop->container == GzipArchive) return fillFromGzip(&loop->members, &loop->held, loop->damage, status);
  if (loop->container == ZstdArchive) return fillFromZstd(&loop->frames, &loop->held, loop->damage, status);
  char* to = reserveHeld(&loop->held, roomFor(loop->source, kBlock));
  size_t got = 0;
  *status = readArchive(loop->source, to, loop->held.capacity - loop->held.end, &got);
  if (*status != APR_SUCCESS || got == 0) return StreamEnded;
  loop->held.end += got;
  return StreamFilled;
}

}  // namespace

apr_status_t readWarc(ArchiveSource* source, const DocumentScan& scan, WarcDamage* damage, apr_pool_t* pool) {
  RecordLoop loop{};
  loop.source = source;
  loop.scan = &scan;
  loop.damage = damage;
  if (apr_pool_create(&loop.recordPool, pool) != APR_SUCCESS) exitOutOfMemory();

  loop.state = AtStart;
  loop.trailerLength = sizeof kEndOfRecord - 1;

  // The first bytes tell the kind of file; they stay held for a plain one.
  apr_status_t status = APR_SUCCESS;
  while (heldLength(&loop.held) < kKindBytes && !source->atEnd && status == APR_SUCCESS) {
    char* to = reserveHeld(&loop.held, kKindBytes);
    size_t got = 0;
    status = readArchive(source, to, kKindBytes - heldLength(&loop.held), &got);
    loop.held.end += got;
  }
  const char* what = nullptr;
  loop.container = archiveKind(loop.held.bytes, heldLength(&loop.held), &what);
  if (loop.container == OtherFile) reportFileKind(damage, what);
  if (loop.container == GzipArchive) {
    startGzipMembers(&loop.members, source);
    // The bytes read go back in front of the members' window.
    loop.members.in = static_cast<char*>(std::malloc(heldLength(&loop.held)));
    if (!loop.members.in) exitOutOfMemory();
    std::memcpy(loop.members.in, loop.held.bytes, heldLength(&loop.held));
    loop.members.inCapacity = loop.members.inEnd = heldLength(&loop.held);
  }
  if (loop.container == ZstdArchive) startZstdFrames(&loop.frames, source, loop.held.bytes, heldLength(&loop.held));
  // The decompressed stream begins at offset 0.
  if (loop.container != PlainArchive) loop.held.start = loop.held.end = 0;
  // Once a write has failed nothing more is written: the rest of the archive would be read for nothing.
  while (loop.container != OtherFile && status == APR_SUCCESS && !linkOutputFailed()) {
    while (step(&loop)) {
    }
    if (loop.ended) break;
    const StreamFill r = fill(&loop, &status);
    if (r == StreamEnded) loop.ended = true;
    if (r == StreamBroken) {
      // The bytes before the break are read first; then the record they leave open is cut.
      while (step(&loop)) {
      }
      const bool between = loop.state == AtStart || loop.state == AtHeader || loop.state == Searching;
      if (!between || heldLength(&loop.held)) cutRecord(&loop, true);
      loop.held.start = loop.held.end;
      seekAfterDamage(&loop, true);
    }
  }
  // A run cut short (a failed write or read) leaves a page begun.
  if (loop.state == StreamingPage) finishPageFeed(&loop.feed, scan);
  if (loop.container == GzipArchive) endGzipMembers(&loop.members);
  if (loop.container == ZstdArchive) endZstdFrames(&loop.frames);
  releaseHeld(&loop.held);
  releasePayloadBuffers(&loop.buffers);
  apr_pool_destroy(loop.recordPool);
  return status;
}
