#include <cstddef>
#include <cstdio>
#include <cstring>

#include <apr_strings.h>

#include "links/common/ascii_case.h"
#include "links/markup/markup.h"
#include "links/output/link_output.h"
#include "links/report/link_table.h"
#include "links/report/meta_refresh.h"
#include "links/report/link_reporter.h"
#include "links/report/reporter_state.h"
#include "links/report/srcset.h"

namespace {

// Writes the pieces of "%s\n", "%s%s\n" or "%s/%s\n" without parsing a format per link;
// the base ends at its first NUL, as %s ends it, and the value's n bytes end before theirs.
void printLink(const char* base, const char* value, size_t n) {
  if (base) {
    putText(base);
    if (n == 0 || value[0] != '/') putByte('/');
  }
  putBytes(value, n);
  endRecord('\n');
}

// A plain run's link attributes: names matched where they are written, values written from
// the window where decoding changes nothing; the tag's copies made only for one that it does.
void printLinks(const MarkupTag* tag, const char* list, const char* base) {
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    const bool wanted = tag->copies && !tag->copies->made ? containsNoCaseSpan(list, a.rawName, a.rawNameLength)
                                                          : containsNoCase(list, a.name);
    if (!wanted) continue;
    size_t n = 0;
    const char* value = attributeValueInPlace(tag, static_cast<size_t>(i), &n);
    if (!value) {
      copyAttributes(tag);
      value = a.value;
      n = std::strlen(value);
    }
    printLink(base, value, n);
  }
}

// Relative bases join onto one block of the reporter's, grown and cut in place: a page of
// many bases costs memory by its longest base and time by its length.
void applyBase(const MarkupTag* tag, LinkReporter* reporter) {
  LinkText& chain = reporter->baseChain;
  if (reporter->baseUrl && reporter->baseUrl != chain.bytes) {
    // The document's starting base, a pool copy: taken into the block once, lengths known from then on.
    const size_t n = std::strlen(reporter->baseUrl);
    std::memcpy(reserveLinkText(&chain, n), reporter->baseUrl, n + 1);
    chain.length = n;
    reporter->baseUrl = chain.bytes;
  }
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    if (!equalsNoCase(a.name, "href")) continue;
    const char* v = a.value;
    const size_t n = std::strlen(v);
    const bool replaces = !reporter->baseUrl || startsWithNoCase(v, "http://") || startsWithNoCase(v, "https://");
    if (replaces) chain.length = 0;
    const size_t slash = !replaces && v[0] != '/' ? 1 : 0;
    char* const bytes = reserveLinkText(&chain, chain.length + slash + n);
    if (slash) bytes[chain.length++] = '/';
    std::memcpy(bytes + chain.length, v, n);
    chain.length += n;
    bytes[chain.length] = '\0';
    reporter->baseUrl = bytes;
  }
  if (reporter->baseUrl) {
    while (chain.length > 0 && chain.bytes[chain.length - 1] == '/') chain.bytes[--chain.length] = '\0';
  }
}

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

void printRecord(LinkReporter* reporter, const MarkupTag* tag, const char* attribute, const char* value, size_t n) {
  const size_t line = (reporter->options & kLabelledRecords) && tag->tagStart ? lineAt(reporter->lines, tag->tagStart) : 0;
  if ((reporter->options & ResolveLinks) && reporter->baseWait == BaseAwaited) {
    addWaitingLink(&reporter->waiting, reporter->fileName, WaitingLink{line, tag->name, attribute, value, n});
    return;
  }
  if (takeRecord(reporter)) writeRecord(reporter, reporter->fileName, line, tag->name, attribute, value, n);
}

// Under -R, before the tag's links: the first base tag with an href ends the wait; without
// -b, so does the end of the head, as far as tags alone show it. A base in a template's
// contents belongs to another document, the template's own.
void noteBaseOrHeadEnd(const MarkupTag* tag, LinkReporter* reporter) {
  if (reporter->baseWait == BaseFixed) return;
  if (equalsNoCase(tag->name, "template")) ++reporter->openTemplates;
  if (reporter->openTemplates == 0 && equalsNoCase(tag->name, "base")) {
    copyAttributes(tag);
    for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
      const MarkupAttribute& a = tag->attributes[i];
      if (!equalsNoCase(a.name, "href")) continue;
      // A browser keeps the first of an attribute's duplicates; an href that is no URL, or a
      // data: or javascript: one, leaves the document's URL as the base, and still is the first.
      setBaseHref(reporter->resolver, a.value, std::strlen(a.value), &reporter->cleaned);
      reporter->baseWait = BaseFixed;
      writeWaitingLinks(reporter);
      return;
    }
  }
  if (reporter->baseWait == BaseAwaited && !(reporter->options & BrowserReading) && !mayStandInHead(tag->name)) {
    reporter->baseWait = HeadEnded;
    writeWaitingLinks(reporter);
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
void printAddedLinks(LinkReporter* reporter, const MarkupTag* tag, const MarkupAttribute& a, AddedLinkKind kind) {
  const char* value = a.value;
  const size_t n = std::strlen(value);
  if (kind == OneLink) {
    printRecord(reporter, tag, a.name, value, n);
  } else if (kind == LinkList) {
    const char* const end = value + n;
    for (const char* p = value; p < end;) {
      while (p < end && asciiWhitespace(*p)) ++p;
      const char* const link = p;
      while (p < end && !asciiWhitespace(*p)) ++p;
      if (p > link) printRecord(reporter, tag, a.name, link, static_cast<size_t>(p - link));
    }
  } else if (kind == CandidateList) {
    const char* position = value;
    SrcsetCandidate candidate;
    // Without -b every candidate's URL counts, whatever its descriptors say.
    const bool valid = reporter->options & BrowserReading;
    while (valid ? nextValidSrcsetCandidate(&position, value + n, &candidate)
                 : nextSrcsetCandidate(&position, value + n, &candidate)) {
      printRecord(reporter, tag, a.name, candidate.url, candidate.length);
    }
  } else {
    const char* url = nullptr;
    size_t length = 0;
    if (refreshUrl(value, n, &url, &length)) printRecord(reporter, tag, a.name, url, length);
  }
}

// Every run with a new option or a terminal comes here; a plain one never does.
void reportRecords(const MarkupTag* tag, const char* list, LinkReporter* reporter) {
  if (reporter->options & ResolveLinks) noteBaseOrHeadEnd(tag, reporter);
  size_t addedCount = 0;
  const AddedLinkRow* added = (reporter->options & AddedLinkRows) ? findAddedLinkRows(tag->name, &addedCount) : nullptr;
  if (!list && !added) {
    if (!(reporter->options & ResolveLinks) && equalsNoCase(tag->name, "base")) {
      copyAttributes(tag);
      applyBase(tag, reporter);
    }
    return;
  }
  // Only a tag with link attributes has its attributes copied.
  copyAttributes(tag);
  // The first http-equiv decides, and the first content is the refresh's, as browsers read them.
  bool refreshPending = added && added->kind == RefreshTarget && isRefresh(tag);
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    if (list && containsNoCase(list, a.name)) {
      printRecord(reporter, tag, a.name, a.value, std::strlen(a.value));
      continue;
    }
    for (size_t r = 0; r < addedCount; ++r) {
      if (std::strcmp(added[r].attribute, a.name) != 0) continue;
      if (added[r].kind == RefreshTarget) {
        if (!refreshPending) break;
        refreshPending = false;
      }
      printAddedLinks(reporter, tag, a, added[r].kind);
      break;
    }
  }
}

}  // namespace

void reportLinks(const MarkupTag* tag, LinkReporter* reporter) {
  if (tag->isEndTag) {
    if (!(reporter->options & ResolveLinks) || reporter->baseWait == BaseFixed) return;
    if (reporter->openTemplates > 0 && equalsNoCase(tag->name, "template")) --reporter->openTemplates;
    if (reporter->baseWait == BaseAwaited && !(reporter->options & BrowserReading) && endsHead(tag->name)) {
      reporter->baseWait = HeadEnded;
      writeWaitingLinks(reporter);
    }
    return;
  }
  // The link table's own rows, found by the name's first letter and length: no table lookup.
  const char* list = linkAttributesOf(tag->name);
  if (reporter->options) {
    reportRecords(tag, list, reporter);
    return;
  }
  if (list) {
    printLinks(tag, list, reporter->baseUrl);
    return;
  }
  // Any other tag's attributes are never copied.
  if (equalsNoCase(tag->name, "base")) {
    copyAttributes(tag);
    applyBase(tag, reporter);
  }
}
