// The reporter's own state: included by the reporter's files only.
#pragma once

#include <apr_pools.h>
#include <apr_tables.h>

#include "links/output/line_count.h"
#include "links/report/document.h"
#include "links/report/link_text.h"
#include "links/report/resolve_link.h"
#include "links/report/waiting_links.h"

struct LinkReporter {
  unsigned options;                 // ReportOptions
  apr_table_t* linkTable;           // tag name -> space-separated link attribute names
  LineCount* lines;                 // the reader's count, for labelled records
  const char* fileName;             // the current document's name
  size_t fileNameLength;
  apr_pool_t* pool;                 // the current document's: bases live here
  char* baseUrl;                    // a pool copy, baseChain's bytes, or null while no base is known
  UrlResolver* resolver;            // under -R: the document's URL and base, made by startDocument
  unsigned baseWait;                // under -R: a BaseWait, how far the document is from its base
  size_t openTemplates;             // under -R: template elements open, whose contents are no part of the document
  char* documentBase;               // the base the document started with, in its pool, or null
  size_t recordsWritten;            // of the page's records of this document, for a reading again
  size_t recordsToSkip;             // of a reading again: those the first reading wrote
  WaitingLinks waiting;             // under -R: the links that wait for the first base tag
  LinkText cleaned;                 // a value under the whitespace rule
  LinkText baseChain;               // the base as the document's <base> tags built it, without -R
  const ArchiveRecordInfo* record;  // under -W, the current document's record, for -j's records
};

// Under -R, where a document stands with its base: the first base tag with an href outside
// a template fixes it; links before that wait. Under -b they wait for it wherever it
// stands, to the document's end, as a browser's document takes its first base; without -b
// only until the head is known, from its tags, to have ended without one.
enum BaseWait : unsigned {
  BaseAwaited = 0,  // no base tag yet, and one may still come that serves the links: they wait
  HeadEnded = 1,    // without -b, the head ended without a base tag: links use the document's URL
  BaseFixed = 2,    // the first base tag has been read: later ones change nothing
};

// One record: with labels, file, line, tag and attribute before the link. Under -R an
// attribute whose value is no URL is marked with a '!' (a relative link without a base is
// written as it is, unmarked).
void writeRecord(LinkReporter* reporter, const char* fileName, size_t fileNameLength, const LinkRecord& link);

// A page record about to be written: false when an earlier reading of the document wrote
// it already; else counted.
inline bool takeRecord(LinkReporter* reporter) {
  if (reporter->recordsToSkip > 0) {
    --reporter->recordsToSkip;
    return false;
  }
  ++reporter->recordsWritten;
  return true;
}

// The links that waited, against the base now in force, in the order they came.
void writeWaitingLinks(LinkReporter* reporter);
