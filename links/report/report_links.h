// What the driver hands, through the scanner, to every call of reportLinks.
#pragma once

#include <cstdint>

#include <apr_pools.h>
#include <apr_tables.h>

#include "links/output/line_count.h"
#include "links/report/link_text.h"
#include "links/report/resolve_link.h"
#include "links/report/waiting_links.h"

// How links are reported; none of them in a plain run, which prints as it always has.
enum ReportOptions : unsigned {
  ResolveLinks = 1,     // parsed and resolved as browsers do, not joined
  LabelRecords = 2,     // file, line, tag, attribute and link, tab-separated and escaped
  NulRecords = 4,       // each record ends with a NUL rather than a line feed
  AddedLinkRows = 8,    // HTML5's link attributes too, matched exactly
  EscapeControls = 16,  // control bytes as \xHH: standard output is a terminal
  JsonRecords = 32,     // each record a JSON object on a line of its own
};

// The records that name each link's line, and mark the values the URL parser turns away.
constexpr unsigned kLabelledRecords = LabelRecords | JsonRecords;

// Under -W: what the record's headers say, for the records that carry them.
struct ArchiveRecordInfo {
  const char* date;      // WARC-Date, or null
  const char* recordId;  // WARC-Record-ID, or null
  int httpStatus;        // the HTTP status, 0 when none (resource records)
  uint64_t offset;       // the record's offset in a plain file, its gzip member's in a compressed one
};

struct ExtractContext {
  apr_pool_t* pool;                 // the current document's: bases live here
  apr_table_t* linkTable;           // tag name -> space-separated link attribute names
  char* baseUrl;                    // a pool copy, baseChain's bytes, or null while no base is known
  unsigned options;                 // ReportOptions
  unsigned scanOptions;             // the ScanOptions of markup.h that scanFile passes on
  const char* fileName;             // the document's name as given, for labelled records
  LineCount lines;                  // started for each document when records are labelled
  UrlResolver* resolver;            // under -R: the document's URL and base, made by startDocumentBase
  unsigned baseWait;                // under -R: a BaseWait, how far the document is from its base
  WaitingLinks waiting;             // under -R: the links that wait for the first base tag
  LinkText cleaned;                 // a value under the whitespace rule
  const char* transportCharset;     // under -W: the charset its Content-Type gives the page, or null
  LinkText baseChain;               // the base as the document's <base> tags built it, without -R
  const ArchiveRecordInfo* record;  // under -W, the record the page came in; else null
};

// Sets the base a document starts with (null for none), in the context's pool: under -R
// the document's URL. Writes any links of the document before that still waited.
void startDocumentBase(ExtractContext* context, const char* base);

// The end of a document: under -R, the links still waiting for a base tag are written,
// resolved against the document's URL.
void finishDocumentLinks(ExtractContext* context);

// A link that stands in no page's text, such as a redirect's Location: one record, on line 0,
// written at once (under -R against the document's URL: it waits for no base tag).
void reportHeaderLink(ExtractContext* context, const char* tagName, const char* attribute, const char* value, size_t n);

// Frees what the reports of a run held on the heap.
void finishReport(ExtractContext* context);
