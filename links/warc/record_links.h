// The links of one record that carries a page: a response's HTTP layer undone, or a
// resource's block as it is, scanned when it is HTML; a redirect's Location.
#pragma once

#include <apr_pools.h>

#include <cstddef>
#include <cstdint>

#include "links/report/link_text.h"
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

// Reports the links of the record whose block is [block, block + n), at `offset` for damage,
// as a document of its own: its pool is recordPool, its name and base its target URI.
void reportRecordLinks(const DocumentScan& scan, const RecordFields& fields, const char* block, size_t n,
                       PayloadBuffers* buffers, WarcDamage* damage, uint64_t offset, apr_pool_t* recordPool);
