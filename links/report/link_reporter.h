// The reporter: every tag the scanners hand over becomes the records of its links. Its state
// (the base, the resolver, the links that wait for a base, its scratch) is its own; readers
// hold a pointer and tell it where each document starts and ends.
#pragma once

#include <apr_pools.h>
#include <apr_tables.h>

#include <cstddef>

#include "links/output/line_count.h"
#include "links/report/document.h"
#include "links/url/url_parser.h"

// How links are reported; none of them in a plain run, which prints as it always has.
enum ReportOptions : unsigned {
  ResolveLinks = 1,     // parsed and resolved as browsers do, not joined
  LabelRecords = 2,     // file, line, tag, attribute and link, tab-separated and escaped
  NulRecords = 4,       // each record ends with a NUL rather than a line feed
  AddedLinkRows = 8,    // HTML5's link attributes too, matched exactly
  EscapeControls = 16,  // control bytes as \xHH: standard output is a terminal
  JsonRecords = 32,     // each record a JSON object on a line of its own
  BrowserReading = 64,  // -b: the links a browser's document holds (the srcset candidates it keeps)
};

// The records that name each link's line, and mark the values the URL parser turns away.
constexpr unsigned kLabelledRecords = LabelRecords | JsonRecords;

struct LinkReporter;

// A reporter for the run, in pool. linkTable is makeLinkTable's; lines is the count the
// document's reader keeps as its window moves, read for labelled records (null without them).
LinkReporter* makeLinkReporter(apr_pool_t* pool, unsigned options, apr_table_t* linkTable, LineCount* lines);

// A document begins: its name labels its records, its base (null for none) is the one it
// starts with, in its pool; under -R the document's URL. Writes any links of the document
// before that still waited.
void startDocument(LinkReporter* reporter, const Document& document);

// Under -b, once the document's encoding is known: its queries are written in it (the
// encoder's null encode for UTF-8). A document starts in UTF-8.
void setQueryEncoder(LinkReporter* reporter, QueryEncoder query);

// The document is read again from its start, in another encoding (-b): the links that wait
// are dropped, its base is its URL again, and as many records as the first reading wrote
// are not written again.
void restartDocument(LinkReporter* reporter);

// Under -R, once the document's reader knows that no base tag can follow: the links that
// wait are written now, against the base in force, and later ones at once, as the end of
// the document would have written them. Nothing once a base tag has been read.
void noBaseTagToCome(LinkReporter* reporter);

// The end of a document: under -R, the links still waiting for a base tag are written,
// resolved against the document's URL.
void finishDocument(LinkReporter* reporter);

// A link that stands in no page's text, such as a redirect's Location: one record, on line 0,
// written at once (under -R against the document's URL: it waits for no base tag).
void reportHeaderLink(LinkReporter* reporter, const char* tagName, const char* attribute, const char* value, size_t n);

// Frees what the reports of a run held on the heap.
void finishReport(LinkReporter* reporter);
