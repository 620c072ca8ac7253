#include <cstddef>
#include <cstdio>
#include <cstring>

#include <apr_strings.h>

#include "ascii_case.h"
#include "link_output.h"
#include "link_table.h"
#include "markup/markup.h"
#include "meta_refresh.h"
#include "report_links.h"
#include "srcset.h"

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

// Under -R: each href resolved against the base before it; one that is no URI
// reference leaves the base as it was, and the base keeps its trailing "/".
void applyResolvedBase(const MarkupTag* tag, ExtractContext* context) {
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    if (!equalsNoCase(a.name, "href")) continue;
    cleanLinkValue(a.value, std::strlen(a.value), &context->cleaned);
    const LinkText& cleaned = context->cleaned;
    if (!isUriReference(cleaned.bytes, cleaned.length)) continue;
    resolveLink(&context->uriBase, cleaned.bytes, cleaned.length, &context->resolved);
    // The parsed base points into its text: the pool copy, which outlives it.
    context->baseUrl = apr_pstrmemdup(context->pool, context->resolved.bytes, context->resolved.length);
    setUriBase(&context->uriBase, context->baseUrl, context->resolved.length);
  }
}

unsigned fieldEscapes(const ExtractContext* context) {
  return ((context->options & LabelRecords) ? RecordEscapes : 0u) |
         ((context->options & EscapeControls) ? TerminalEscapes : 0u);
}

// One record: with labels, file, line, tag and attribute before the link.
void printRecord(ExtractContext* context, const MarkupTag* tag, const char* attribute, const char* value,
                 size_t n) {
  const unsigned escapes = fieldEscapes(context);
  if (context->options & LabelRecords) {
    putField(context->fileName, std::strlen(context->fileName), escapes);
    putByte('\t');
    putNumber(tag->tagStart ? lineAt(&context->lines, tag->tagStart) : 0);
    putByte('\t');
    putField(tag->name, std::strlen(tag->name), escapes);
    putByte('\t');
    putField(attribute, std::strlen(attribute), escapes);
    putByte('\t');
  }
  if (context->options & ResolveLinks) {
    cleanLinkValue(value, n, &context->cleaned);
    resolveLink(&context->uriBase, context->cleaned.bytes, context->cleaned.length, &context->resolved);
    putField(context->resolved.bytes, context->resolved.length, escapes);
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

bool isRefresh(const MarkupTag* tag) {
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    if (std::strcmp(tag->attributes[i].name, "http-equiv") == 0) return equalsNoCase(tag->attributes[i].value, "refresh");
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
  size_t addedCount = 0;
  const AddedLinkRow* added = (context->options & AddedLinkRows) ? findAddedLinkRows(tag->name, &addedCount) : nullptr;
  if (!list && !added) {
    if (equalsNoCase(tag->name, "base")) {
      if (context->options & ResolveLinks) {
        applyResolvedBase(tag, context);
      } else {
        applyBase(tag, context);
      }
    }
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
    if (base) {
      setUriBase(&context->uriBase, context->baseUrl, std::strlen(base));
    } else {
      clearUriBase(&context->uriBase);
    }
  }
}

void reportHeaderLink(ExtractContext* context, const char* tagName, const char* attribute, const char* value,
                      size_t n) {
  const MarkupTag tag{tagName, 0, 0, nullptr, nullptr, nullptr};
  printRecord(context, &tag, attribute, value, n);
}

void finishReport(ExtractContext* context) {
  clearUriBase(&context->uriBase);
  releaseLinkText(&context->cleaned);
  releaseLinkText(&context->resolved);
  releaseLinkText(&context->baseChain);
}

void reportLinks(const MarkupTag* tag, ExtractContext* context) {
  if (tag->isEndTag) return;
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
