// The document being read, as its reader knows it: handed by name to the calls that need it.
#pragma once

#include <apr_pools.h>

#include <cstdint>

// Under -W: what a record's headers say of it.
struct ArchiveRecordInfo {
  const char* date;      // WARC-Date, or null
  const char* recordId;  // WARC-Record-ID, or null
  int httpStatus;        // the HTTP response's status, 0 where there is none (resource records)
  uint64_t offset;       // the record's offset in a plain file, its gzip member's in a compressed one
};

struct Document {
  const char* name;              // the file's name as given, or the record's target URI: for labelled records
  apr_pool_t* pool;              // lives as long as the document: its bases and decoded text
  const char* base;              // the base it starts with (-G, -P's name, the record's URI), or null
  const char* transportCharset;  // under -W, the charset its Content-Type gives the page, or null
  const ArchiveRecordInfo* record;  // under -W, else null
};
