#include <cstring>

#include "links/output/link_output.h"
#include "links/report/link_reporter.h"
#include "links/report/reporter_state.h"

namespace {

unsigned fieldEscapes(const LinkReporter* reporter) {
  return ((reporter->options & LabelRecords) ? RecordEscapes : 0u) |
         ((reporter->options & EscapeControls) ? TerminalEscapes : 0u);
}

// A resolved URL goes out in pieces, escaped as any field: no copy of the whole.
struct FieldSink {
  unsigned escapes;
  void append(const char* bytes, size_t n) const { putField(bytes, n, escapes); }
};

}  // namespace

void writeRecord(LinkReporter* reporter, const char* fileName, size_t line, const char* tagName, const char* attribute,
                 const char* value, size_t n) {
  const unsigned escapes = fieldEscapes(reporter);
  ResolvedLink resolved{nullptr, nullptr, 0, nullptr, 0, nullptr, 0, false};
  if (reporter->options & ResolveLinks) resolved = resolveLink(reporter->resolver, value, n, &reporter->cleaned);
  if (reporter->options & LabelRecords) {
    putField(fileName, std::strlen(fileName), escapes);
    putByte('\t');
    putNumber(line);
    putByte('\t');
    putField(tagName, std::strlen(tagName), escapes);
    putByte('\t');
    putField(attribute, std::strlen(attribute), escapes);
    if (resolved.rejected) putByte('!');
    putByte('\t');
  }
  if (reporter->options & ResolveLinks) {
    if (resolved.head && !escapes) {
      putBytes(resolved.head, resolved.headLength);
      putBytes(resolved.tail, resolved.tailLength);
    } else if (resolved.head) {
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
  const char* fileName = waitingFileName(&reporter->waiting);
  WaitingCursor cursor{0, 0, 0, 0};
  WaitingLink link;
  while (nextWaitingLink(&reporter->waiting, &cursor, &link)) {
    if (takeRecord(reporter)) writeRecord(reporter, fileName, link.line, link.tagName, link.attribute, link.value, link.length);
  }
  clearWaitingLinks(&reporter->waiting);
}
