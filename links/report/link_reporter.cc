/*
 * Keeps one reporter's state in step with the documents of a run. Starting a document sets its
 * name, pool and base and, under -R, points a resolver kept from one document to the next at its
 * URL. Links waiting for a base tag are written once none can follow or the document ends, and
 * dropped when it is read again.
 */
#include "links/report/link_reporter.h"

#include <apr_strings.h>

#include <cstring>

#include "links/report/reporter_state.h"

LinkReporter* makeLinkReporter(apr_pool_t* pool, unsigned options, apr_table_t* linkTable, LineCount* lines) {
  // Zeroed memory gives the fields not set below their start, among them the null resolver
  // startDocument tests for.
  auto* reporter = static_cast<LinkReporter*>(apr_pcalloc(pool, sizeof(LinkReporter)));
  reporter->options = options;
  reporter->linkTable = linkTable;
  reporter->lines = lines;
  reporter->fileName = "";
  reporter->fileNameLength = 0;
  reporter->pool = pool;
  return reporter;
}

void startDocument(LinkReporter* reporter, const Document& document) {
  // Must come before the fields change: the waiting links belong to the previous document, whose
  // name and base the reporter still holds.
  if (reporter->options & ResolveLinks) finishDocument(reporter);
  reporter->fileName = document.name ? document.name : "";
  reporter->fileNameLength = std::strlen(reporter->fileName);
  reporter->record = document.record;
  reporter->pool = document.pool;
  reporter->baseUrl = document.base ? apr_pstrdup(document.pool, document.base) : nullptr;
  reporter->documentBase = reporter->baseUrl;
  reporter->recordsWritten = 0;
  reporter->recordsToSkip = 0;
  if (reporter->options & ResolveLinks) {
    if (!reporter->resolver) reporter->resolver = makeUrlResolver();
    reporter->resolver->marksRejected = (reporter->options & kLabelledRecords) != 0;
    // Drops the previous document's encoder, so setQueryEncoder has to be called after this.
    reporter->resolver->query = QueryEncoder{nullptr, 0};
    setDocumentUrl(reporter->resolver, document.base);
    reporter->baseWait = BaseAwaited;
    reporter->openTemplates = 0;
  }
}

void setQueryEncoder(LinkReporter* reporter, QueryEncoder query) {
  if (reporter->resolver) reporter->resolver->query = query;
}

void restartDocument(LinkReporter* reporter) {
  clearWaitingLinks(&reporter->waiting);
  // Taken before the count is reset: after 5 written records, 5 are to be skipped and counting
  // restarts at 0.
  reporter->recordsToSkip = reporter->recordsWritten;
  reporter->recordsWritten = 0;
  reporter->baseUrl = reporter->documentBase;
  reporter->baseChain.length = 0;
  if (reporter->options & ResolveLinks) {
    setDocumentUrl(reporter->resolver, reporter->documentBase);
    reporter->baseWait = BaseAwaited;
    reporter->openTemplates = 0;
  }
}

void noBaseTagToCome(LinkReporter* reporter) {
  if (!(reporter->options & ResolveLinks) || reporter->baseWait == BaseFixed) return;
  reporter->baseWait = BaseFixed;
  writeWaitingLinks(reporter);
}

void finishDocument(LinkReporter* reporter) {
  if (reporter->options & ResolveLinks) writeWaitingLinks(reporter);
  // The record's fields live no longer than its reading.
  reporter->record = nullptr;
}

// Against the document's URL, before any of the page's links: it waits for no base tag.
void reportHeaderLink(LinkReporter* reporter, const char* tagName, const char* attribute, const char* value, size_t n) {
  writeRecord(reporter, reporter->fileName, reporter->fileNameLength,
              LinkRecord{0, tagName, std::strlen(tagName), attribute, std::strlen(attribute), value, n});
}

void finishReport(LinkReporter* reporter) {
  // Waiting links are resolved as they are written, so this precedes freeing the resolver.
  finishDocument(reporter);
  freeUrlResolver(reporter->resolver);
  reporter->resolver = nullptr;
  releaseWaitingLinks(&reporter->waiting);
  releaseLinkText(&reporter->cleaned);
  releaseLinkText(&reporter->baseChain);
}
