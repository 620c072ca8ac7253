/*
 * Writes one link record to the output as a JSON object, a tab-separated labelled line or the bare
 * link, as the reporter's option bits say. Both writers resolve the value first when asked, then
 * print whichever result came back: head and tail, a parsed URL, or the written value. That result
 * lasts only until the next link is resolved, so each record goes out before another is taken.
 * Records held back for a base go through the same writer, after which their store is emptied.
 */
#include <cstring>

#include "links/output/json_string.h"
#include "links/output/link_output.h"
#include "links/report/link_reporter.h"
#include "links/report/reporter_state.h"

namespace {

// Zero, when neither option is set, is what opens writeRecord's short way out for a resolved head
// and tail.
unsigned fieldEscapes(const LinkReporter* reporter) {
  return ((reporter->options & LabelRecords) ? RecordEscapes : 0u) |
         ((reporter->options & EscapeControls) ? TerminalEscapes : 0u);
}

// A resolved URL goes out in pieces, escaped as any field: no copy of the whole.
struct FieldSink {
  unsigned escapes;
  void append(const char* bytes, size_t n) const { putField(bytes, n, escapes); }
};

// A key or the bytes between fields: its length known where it is written.
template <size_t N>
void putLiteral(const char (&text)[N]) {
  // N counts the literal's closing NUL, which must not go out: ",\"tag\":" has N of 8 and puts 7
  // bytes.
  putBytes(text, N - 1);
}

// A resolved URL's pieces inside one JSON string: its quotes are the caller's.
struct JsonSink {
  void append(const char* bytes, size_t n) const { putJsonText(bytes, n); }
};

// One record as a JSON object: the fields of a labelled one, and the value as it was read.
// Under -W the page's URI and what its record's headers say.
void writeJsonRecord(LinkReporter* reporter, const char* fileName, size_t fileNameLength, const LinkRecord& link) {
  const char* const value = link.value;
  const size_t n = link.length;
  const bool resolves = reporter->options & ResolveLinks;
  // Stays empty when links are not resolved: with head and url null, the chain below falls through
  // to the plain base and value.
  ResolvedLink resolved{nullptr, nullptr, 0, nullptr, 0, nullptr, 0, false};
  if (resolves) resolved = resolveLink(reporter->resolver, value, n, &reporter->cleaned);
  const ArchiveRecordInfo* const record = reporter->record;
  if (record) {
    putLiteral("{\"uri\":");
  } else {
    putLiteral("{\"file\":");
  }
  putJsonString(fileName, fileNameLength);
  if (record) {
    if (record->date) {
      putLiteral(",\"date\":");
      putJsonString(record->date, std::strlen(record->date));
    }
    if (record->recordId) {
      putLiteral(",\"record\":");
      putJsonString(record->recordId, std::strlen(record->recordId));
    }
    // A status of 0 leaves its key out; the offset below is written even when it is 0.
    if (record->httpStatus) {
      putLiteral(",\"status\":");
      putNumber(static_cast<size_t>(record->httpStatus));
    }
    putLiteral(",\"offset\":");
    putNumber(static_cast<size_t>(record->offset));
  }
  putLiteral(",\"line\":");
  putNumber(link.line);
  putLiteral(",\"tag\":");
  putJsonString(link.tagName, link.tagLength);
  putLiteral(",\"attr\":");
  putJsonString(link.attribute, link.attributeLength);
  putLiteral(",\"url\":\"");
  if (resolved.head) {
    putJsonText(resolved.head, resolved.headLength);
    putJsonText(resolved.tail, resolved.tailLength);
  } else if (resolved.url) {
    const JsonSink sink{};
    writeHref(sink, *resolved.url);
  } else if (resolves) {
    putJsonText(resolved.written, resolved.writtenLength);
  } else {
    const char* base = reporter->baseUrl;
    if (base) {
      putJsonText(base, std::strlen(base));
      if (n == 0 || value[0] != '/') putByte('/');
    }
    putJsonText(value, n);
  }
  putLiteral("\",\"value\":");
  putJsonString(value, n);
  // A relative link without a base is not rejected: it gets true here, though its url is only the
  // written value.
  if (resolves && resolved.rejected) putLiteral(",\"ok\":false}");
  if (resolves && !resolved.rejected) putLiteral(",\"ok\":true}");
  if (!resolves) putByte('}');
  endRecord('\n');
}

}  // namespace

void writeRecord(LinkReporter* reporter, const char* fileName, size_t fileNameLength, const LinkRecord& link) {
  if (reporter->options & JsonRecords) {
    writeJsonRecord(reporter, fileName, fileNameLength, link);
    return;
  }
  const char* const value = link.value;
  const size_t n = link.length;
  const unsigned escapes = fieldEscapes(reporter);
  ResolvedLink resolved{nullptr, nullptr, 0, nullptr, 0, nullptr, 0, false};
  // Comes before the labels, since the mark after the attribute's name depends on the outcome.
  if (reporter->options & ResolveLinks) resolved = resolveLink(reporter->resolver, value, n, &reporter->cleaned);
  if (reporter->options & LabelRecords) {
    putField(fileName, fileNameLength, escapes);
    putByte('\t');
    putNumber(link.line);
    putByte('\t');
    putField(link.tagName, link.tagLength, escapes);
    putByte('\t');
    putField(link.attribute, link.attributeLength, escapes);
    if (resolved.rejected) putByte('!');
    putByte('\t');
  }
  if (reporter->options & ResolveLinks) {
    // With nothing to escape, both pieces and the end byte go in one call, so endRecord must not
    // follow.
    if (resolved.head && !escapes) {
      putRecordEnd(resolved.head, resolved.headLength, resolved.tail, resolved.tailLength,
                   (reporter->options & NulRecords) ? '\0' : '\n');
      return;
    }
    if (resolved.head) {
      putField(resolved.head, resolved.headLength, escapes);
      putField(resolved.tail, resolved.tailLength, escapes);
    } else if (resolved.url) {
      const FieldSink sink{escapes};
      writeHref(sink, *resolved.url);
    } else {
      putField(resolved.written, resolved.writtenLength, escapes);
    }
  } else {
    const char* base = reporter->baseUrl;
    if (base) {
      putField(base, std::strlen(base), escapes);
      if (n == 0 || value[0] != '/') putByte('/');
    }
    putField(value, n, escapes);
  }
  endRecord((reporter->options & NulRecords) ? '\0' : '\n');
}

void writeWaitingLinks(LinkReporter* reporter) {
  if (!hasWaitingLinks(&reporter->waiting)) return;
  // Points into the store's own memory, which reading the records back neither moves nor frees.
  const char* fileName = waitingFileName(&reporter->waiting);
  const size_t fileNameLength = waitingFileNameLength(&reporter->waiting);
  WaitingCursor cursor{0, 0, 0, 0};
  LinkRecord link;
  while (nextWaitingLink(&reporter->waiting, &cursor, &link)) {
    // A record turned down here is skipped, and the loop still reads the others.
    if (takeRecord(reporter)) writeRecord(reporter, fileName, fileNameLength, link);
  }
  // Only after the loop, as the name and the strings lie in the store. Without it the next
  // document's links would be kept under this file's name, which is copied only into an empty
  // store.
  clearWaitingLinks(&reporter->waiting);
}
