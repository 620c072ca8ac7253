#include <cstddef>
#include <cstdio>
#include <cstring>

#include <apr_strings.h>

#include "links/common/ascii_case.h"
#include "links/markup/markup.h"
#include "links/output/json_string.h"
#include "links/output/link_output.h"
#include "links/report/link_table.h"
#include "links/report/meta_refresh.h"
#include "links/report/report_links.h"
#include "links/report/srcset.h"

namespace {

// Writes the pieces of "%s\n", "%s%s\n" or "%s/%s\n" without parsing a format per link;
// each string ends at its first NUL, as %s ends it.
void printLink(const char* base, const char* value) {
  if (base) {
    putText(base);
    if (value[0] != '/') putByte('/');
  }
  putText(value);
  endRecord('\n');
}

// Relative bases join onto one block of the context's, grown and cut in place: a page of
// many bases costs memory by its longest base and time by its length.
void applyBase(const MarkupTag* tag, ExtractContext* context) {
  LinkText& chain = context->baseChain;
  if (context->baseUrl && context->baseUrl != chain.bytes) {
    // The document's starting base, a pool copy: taken into the block once, lengths known from then on.
    const size_t n = std::strlen(context->baseUrl);
    std::memcpy(reserveLinkText(&chain, n), context->baseUrl, n + 1);
    chain.length = n;
    context->baseUrl = chain.bytes;
  }
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    if (!equalsNoCase(a.name, "href")) continue;
    const char* v = a.value;
    const size_t n = std::strlen(v);
    const bool replaces = !context->baseUrl || startsWithNoCase(v, "http://") || startsWithNoCase(v, "https://");
    if (replaces) chain.length = 0;
    const size_t slash = !replaces && v[0] != '/' ? 1 : 0;
    char* const bytes = reserveLinkText(&chain, chain.length + slash + n);
    if (slash) bytes[chain.length++] = '/';
    std::memcpy(bytes + chain.length, v, n);
    chain.length += n;
    bytes[chain.length] = '\0';
    context->baseUrl = bytes;
  }
  if (context->baseUrl) {
    while (chain.length > 0 && chain.bytes[chain.length - 1] == '/') chain.bytes[--chain.length] = '\0';
  }
}

// Under -R, where a document stands with its base: the first base tag with an href fixes
// it; links before that wait, until the head is known to have ended without one.
enum BaseWait : unsigned {
  BaseAwaited = 0,  // no base tag yet, and the head may still hold one: links wait
  HeadEnded = 1,    // the head ended without a base tag: links use the document's URL
  BaseFixed = 2,    // the first base tag has been read: later ones change nothing
};

// Start tags that may stand in a head: any other one ends it, as a browser's parser
// closes the head at it.
bool mayStandInHead(const char* name) {
  static const char* const kNames[] = {"html",  "head",     "base",     "basefont", "bgsound", "link",    "meta",
                                       "title", "noscript", "noframes", "style",    "script",  "template"};
  for (const char* n : kNames) {
    if (equalsNoCase(name, n)) return true;
  }
  return false;
}

// End tags that close the head; a browser ignores the others there.
bool endsHead(const char* name) {
  return equalsNoCase(name, "head") || equalsNoCase(name, "body") || equalsNoCase(name, "html") ||
         equalsNoCase(name, "br");
}

unsigned fieldEscapes(const ExtractContext* context) {
  return ((context->options & LabelRecords) ? RecordEscapes : 0u) |
         ((context->options & EscapeControls) ? TerminalEscapes : 0u);
}

// A resolved URL goes out in pieces, escaped as any field: no copy of the whole.
struct FieldSink {
  unsigned escapes;
  void append(const char* bytes, size_t n) const { putField(bytes, n, escapes); }
};

// A resolved URL's pieces inside one JSON string: its quotes are the caller's.
struct JsonSink {
  void append(const char* bytes, size_t n) const { putJsonText(bytes, n); }
};

// One record as a JSON object: the fields of a labelled one, and the value as it was read.
// Under -W the page's URI and what its record's headers say.
void writeJsonRecord(ExtractContext* context, const char* fileName, size_t line, const char* tagName,
                     const char* attribute, const char* value, size_t n) {
  const bool resolves = context->options & ResolveLinks;
  ResolvedLink resolved{nullptr, nullptr, 0, nullptr, 0, nullptr, 0, false};
  if (resolves) resolved = resolveLink(context->resolver, value, n, &context->cleaned);
  const ArchiveRecordInfo* const record = context->record;
  putText(record ? "{\"uri\":" : "{\"file\":");
  putJsonString(fileName, std::strlen(fileName));
  if (record) {
    if (record->date) {
      putText(",\"date\":");
      putJsonString(record->date, std::strlen(record->date));
    }
    if (record->recordId) {
      putText(",\"record\":");
      putJsonString(record->recordId, std::strlen(record->recordId));
    }
    if (record->httpStatus) {
      putText(",\"status\":");
      putNumber(static_cast<size_t>(record->httpStatus));
    }
    putText(",\"offset\":");
    putNumber(static_cast<size_t>(record->offset));
  }
  putText(",\"line\":");
  putNumber(line);
  putText(",\"tag\":");
  putJsonString(tagName, std::strlen(tagName));
  putText(",\"attr\":");
  putJsonString(attribute, std::strlen(attribute));
  putText(",\"url\":\"");
  if (resolved.head) {
    putJsonText(resolved.head, resolved.headLength);
    putJsonText(resolved.tail, resolved.tailLength);
  } else if (resolved.url) {
    const JsonSink sink{};
    writeHref(sink, *resolved.url);
  } else if (resolves) {
    putJsonText(resolved.written, resolved.writtenLength);
  } else {
    const char* base = context->baseUrl;
    if (base) {
      putJsonText(base, std::strlen(base));
      if (n == 0 || value[0] != '/') putByte('/');
    }
    putJsonText(value, n);
  }
  putText("\",\"value\":");
  putJsonString(value, n);
  if (resolves) putText(resolved.rejected ? ",\"ok\":false}" : ",\"ok\":true}");
  if (!resolves) putByte('}');
  endRecord('\n');
}

// One record: with labels, file, line, tag and attribute before the link. Under -R an
// attribute whose value is no URL is marked with a '!' (a relative link without a base is
// written as it is, unmarked).
void writeRecord(ExtractContext* context, const char* fileName, size_t line, const char* tagName, const char* attribute,
                 const char* value, size_t n) {
  if (context->options & JsonRecords) {
    writeJsonRecord(context, fileName, line, tagName, attribute, value, n);
    return;
  }
  const unsigned escapes = fieldEscapes(context);
  ResolvedLink resolved{nullptr, nullptr, 0, nullptr, 0, nullptr, 0, false};
  if (context->options & ResolveLinks) resolved = resolveLink(context->resolver, value, n, &context->cleaned);
  if (context->options & LabelRecords) {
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
  if (context->options & ResolveLinks) {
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
    const char* base = context->baseUrl;
    if (base) {
      putField(base, std::strlen(base), escapes);
      if (n == 0 || value[0] != '/') putByte('/');
    }
    putField(value, n, escapes);
  }
  endRecord((context->options & NulRecords) ? '\0' : '\n');
}

void printRecord(ExtractContext* context, const MarkupTag* tag, const char* attribute, const char* value, size_t n) {
  const size_t line =
      (context->options & kLabelledRecords) && tag->tagStart ? lineAt(&context->lines, tag->tagStart) : 0;
  if ((context->options & ResolveLinks) && context->baseWait == BaseAwaited) {
    addWaitingLink(&context->waiting, context->fileName, WaitingLink{line, tag->name, attribute, value, n});
    return;
  }
  writeRecord(context, context->fileName, line, tag->name, attribute, value, n);
}

// The links that waited, against the base now in force, in the order they came.
void writeWaitingLinks(ExtractContext* context) {
  if (!hasWaitingLinks(&context->waiting)) return;
  const char* fileName = waitingFileName(&context->waiting);
  size_t offset = 0;
  WaitingLink link;
  while (nextWaitingLink(&context->waiting, &offset, &link)) {
    writeRecord(context, fileName, link.line, link.tagName, link.attribute, link.value, link.length);
  }
  clearWaitingLinks(&context->waiting);
}

// Under -R, before the tag's links: the first base tag with an href, or the end of the
// head, ends the wait.
void noteBaseOrHeadEnd(const MarkupTag* tag, ExtractContext* context) {
  if (context->baseWait == BaseFixed) return;
  if (equalsNoCase(tag->name, "base")) {
    for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
      const MarkupAttribute& a = tag->attributes[i];
      if (!equalsNoCase(a.name, "href")) continue;
      // A browser keeps the first of an attribute's duplicates; an href that is no URL
      // leaves the document's URL as the base, and still is the first.
      setBaseHref(context->resolver, a.value, std::strlen(a.value), &context->cleaned);
      context->baseWait = BaseFixed;
      writeWaitingLinks(context);
      return;
    }
  }
  if (context->baseWait == BaseAwaited && !mayStandInHead(tag->name)) {
    context->baseWait = HeadEnded;
    writeWaitingLinks(context);
  }
}

bool isRefresh(const MarkupTag* tag) {
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    if (std::strcmp(tag->attributes[i].name, "http-equiv") == 0)
      return equalsNoCase(tag->attributes[i].value, "refresh");
  }
  return false;
}

// An attribute of an added row: its kind says how many links it holds.
void printAddedLinks(ExtractContext* context, const MarkupTag* tag, const MarkupAttribute& a, AddedLinkKind kind) {
  const char* value = a.value;
  const size_t n = std::strlen(value);
  if (kind == OneLink) {
    printRecord(context, tag, a.name, value, n);
  } else if (kind == LinkList) {
    const char* const end = value + n;
    for (const char* p = value; p < end;) {
      while (p < end && asciiWhitespace(*p)) ++p;
      const char* const link = p;
      while (p < end && !asciiWhitespace(*p)) ++p;
      if (p > link) printRecord(context, tag, a.name, link, static_cast<size_t>(p - link));
    }
  } else if (kind == CandidateList) {
    const char* position = value;
    SrcsetCandidate candidate;
    while (nextSrcsetCandidate(&position, value + n, &candidate)) {
      printRecord(context, tag, a.name, candidate.url, candidate.length);
    }
  } else {
    const char* url = nullptr;
    size_t length = 0;
    if (refreshUrl(value, n, &url, &length)) printRecord(context, tag, a.name, url, length);
  }
}

// Every run with a new option or a terminal comes here; a plain one never does.
void reportRecords(const MarkupTag* tag, const char* list, ExtractContext* context) {
  if (context->options & ResolveLinks) noteBaseOrHeadEnd(tag, context);
  size_t addedCount = 0;
  const AddedLinkRow* added = (context->options & AddedLinkRows) ? findAddedLinkRows(tag->name, &addedCount) : nullptr;
  if (!list && !added) {
    if (!(context->options & ResolveLinks) && equalsNoCase(tag->name, "base")) applyBase(tag, context);
    return;
  }
  // The first http-equiv decides, and the first content is the refresh's, as browsers read them.
  bool refreshPending = added && added->kind == RefreshTarget && isRefresh(tag);
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    if (list && containsNoCase(list, a.name)) {
      printRecord(context, tag, a.name, a.value, std::strlen(a.value));
      continue;
    }
    for (size_t r = 0; r < addedCount; ++r) {
      if (std::strcmp(added[r].attribute, a.name) != 0) continue;
      if (added[r].kind == RefreshTarget) {
        if (!refreshPending) break;
        refreshPending = false;
      }
      printAddedLinks(context, tag, a, added[r].kind);
      break;
    }
  }
}

}  // namespace

void startDocumentBase(ExtractContext* context, const char* base) {
  context->baseUrl = base ? apr_pstrdup(context->pool, base) : nullptr;
  if (context->options & ResolveLinks) {
    finishDocumentLinks(context);
    if (!context->resolver) context->resolver = makeUrlResolver();
    context->resolver->marksRejected = (context->options & kLabelledRecords) != 0;
    setDocumentUrl(context->resolver, base);
    context->baseWait = BaseAwaited;
  }
}

void finishDocumentLinks(ExtractContext* context) {
  if (context->options & ResolveLinks) writeWaitingLinks(context);
}

// Against the document's URL, before any of the page's links: it waits for no base tag.
void reportHeaderLink(ExtractContext* context, const char* tagName, const char* attribute, const char* value,
                      size_t n) {
  writeRecord(context, context->fileName, 0, tagName, attribute, value, n);
}

void finishReport(ExtractContext* context) {
  finishDocumentLinks(context);
  freeUrlResolver(context->resolver);
  context->resolver = nullptr;
  releaseWaitingLinks(&context->waiting);
  releaseLinkText(&context->cleaned);
  releaseLinkText(&context->baseChain);
}

void reportLinks(const MarkupTag* tag, ExtractContext* context) {
  if (tag->isEndTag) {
    if ((context->options & ResolveLinks) && context->baseWait == BaseAwaited && endsHead(tag->name)) {
      context->baseWait = HeadEnded;
      writeWaitingLinks(context);
    }
    return;
  }
  const char* list = mayBeLinkTag(tag->name) ? apr_table_get(context->linkTable, tag->name) : nullptr;
  if (context->options) {
    reportRecords(tag, list, context);
    return;
  }
  if (list) {
    for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
      const MarkupAttribute& a = tag->attributes[i];
      if (containsNoCase(list, a.name)) printLink(context->baseUrl, a.value);
    }
    return;
  }
  if (equalsNoCase(tag->name, "base")) applyBase(tag, context);
}
