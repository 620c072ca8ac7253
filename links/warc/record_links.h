// The links of one record that carries a page: a response's HTTP layer undone, or a
// resource's block as it is, scanned when it is HTML; a redirect's Location.
#pragma once

#include <apr_pools.h>

#include <cstddef>
#include <cstdint>

#include "links/report/document.h"
#include "links/report/link_text.h"
#include "links/scan/document_stream.h"
#include "links/warc/record_header.h"
#include "links/warc/warc_damage.h"

struct DocumentScan;

// A record's header fields, copied out of the header into the record's pool.
struct RecordFields {
  RecordType type;
  uint64_t contentLength;
  const char* targetUri;  // NUL-terminated, or null
  const char* contentType;
  size_t contentTypeLength;
  const char* date;      // NUL-terminated, or null
  const char* recordId;  // NUL-terminated, or null
};

// The blocks a record's body passes through, reused from record to record.
struct PayloadBuffers {
  LinkText joined;  // the chunks put together
  LinkText one;     // the codings undone
  LinkText two;
  LinkText piece;  // a page's next piece, decoded as it is scanned
};

void releasePayloadBuffers(PayloadBuffers* buffers);

enum BlockUse {
  BlockMayBePage,   // held whole and read
  BlockPassedOver,  // neither a page nor a redirect, whatever follows
  BlockUndecided,   // its first bytes do not tell yet
};

// What a large block is, from its first n bytes (all of it when `whole`): so that an image or
// a video is passed over as it comes rather than held.
BlockUse blockUse(const RecordFields& fields, const char* head, size_t n, bool whole);

// A large page read as its block comes, so that it is never held whole: a resource's block,
// or a response's body without chunks or a coding, through the window files are read with.
struct PageFeed {
  ArchiveRecordInfo info;
  DocumentStream stream;
  size_t headLeft;  // bytes of the HTTP header still to come, which are no part of the page
};

// True when the block whose first bytes are [head, head + n) (those blockUse read) is such a
// page; it is then begun as a document of its own, to be fed the whole block, its HTTP header
// included, and finished.
bool startPageFeed(PageFeed* feed, const DocumentScan& scan, const RecordFields& fields, const char* head, size_t n,
                   uint64_t offset, apr_pool_t* recordPool);
void feedPage(PageFeed* feed, const char* bytes, size_t n);
void finishPageFeed(PageFeed* feed, const DocumentScan& scan);

// Reports the links of the record whose block is [block, block + n), at `offset` for damage,
// as a document of its own: its pool is recordPool, its name and base its target URI.
void reportRecordLinks(const DocumentScan& scan, const RecordFields& fields, const char* block, size_t n,
                       PayloadBuffers* buffers, WarcDamage* damage, uint64_t offset, apr_pool_t* recordPool);
