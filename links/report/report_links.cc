#include <cstddef>
#include <cstdint>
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

// Attribute i's value as its copy reads: from the window where decoding changes none of it,
// else from the tag's copies, made now.
inline const char* reportedValue(const MarkupTag* tag, size_t i, size_t* n) {
  const char* const value = attributeValueInPlace(tag, i, n);
  if (value) return value;
  copyAttributes(tag);
  *n = std::strlen(tag->attributes[i].value);
  return tag->attributes[i].value;
}

// A plain run's link attributes: names matched where they are written, values written from
// the window where decoding changes nothing; the tag's copies made only for one that it does.
// Flattened: the reading of a value in place stays inlined here, whoever else calls it.
__attribute__((flatten)) void printLinks(const MarkupTag* tag, const char* list, const char* base) {
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    const bool wanted = tag->copies && !tag->copies->made ? containsNoCaseSpan(list, a.rawName, a.rawNameLength)
                                                          : containsNoCase(list, a.name);
    if (!wanted) continue;
    size_t n = 0;
    const char* const value = reportedValue(tag, static_cast<size_t>(i), &n);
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

void printRecord(LinkReporter* reporter, const MarkupTag* tag, size_t tagLength, const char* attribute,
                 size_t attributeLength, const char* value, size_t n) {
  const size_t line = (reporter->options & kLabelledRecords) && tag->tagStart ? lineAt(reporter->lines, tag->tagStart) : 0;
  const LinkRecord link{line, tag->name, tagLength, attribute, attributeLength, value, n};
  if ((reporter->options & ResolveLinks) && reporter->baseWait == BaseAwaited) {
    addWaitingLink(&reporter->waiting, reporter->fileName, link);
    return;
  }
  if (takeRecord(reporter)) writeRecord(reporter, reporter->fileName, reporter->fileNameLength, link);
}

// Under -R, before the tag's links: the first base tag with an href ends the wait; without
// -b, so does the end of the head, as far as tags alone show it. A base in a template's
// contents belongs to another document, the template's own.
void noteBaseOrHeadEnd(const MarkupTag* tag, unsigned facts, LinkReporter* reporter) {
  if (reporter->baseWait == BaseFixed) return;
  if (facts & TemplateTagName) ++reporter->openTemplates;
  if (reporter->openTemplates == 0 && (facts & BaseTagName)) {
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
  if (reporter->baseWait == BaseAwaited && !(reporter->options & BrowserReading) && !(facts & StandsInHeadName)) {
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

// The attribute of an added row whose name is its copy's, nameLength bytes: its kind says how
// many links it holds. Out of line: inlined, it would make every tag's records dearer to start.
__attribute__((noinline)) void printAddedLinks(LinkReporter* reporter, const MarkupTag* tag, size_t tagLength,
                                               const MarkupAttribute& a, size_t nameLength, AddedLinkKind kind) {
  const char* value = a.value;
  const size_t n = std::strlen(value);
  if (kind == OneLink) {
    printRecord(reporter, tag, tagLength, a.name, nameLength, value, n);
  } else if (kind == LinkList) {
    const char* const end = value + n;
    for (const char* p = value; p < end;) {
      while (p < end && asciiWhitespace(*p)) ++p;
      const char* const link = p;
      while (p < end && !asciiWhitespace(*p)) ++p;
      if (p > link) printRecord(reporter, tag, tagLength, a.name, nameLength, link, static_cast<size_t>(p - link));
    }
  } else if (kind == CandidateList) {
    const char* position = value;
    SrcsetCandidate candidate;
    // Without -b every candidate's URL counts, whatever its descriptors say.
    const bool valid = reporter->options & BrowserReading;
    while (valid ? nextValidSrcsetCandidate(&position, value + n, &candidate)
                 : nextSrcsetCandidate(&position, value + n, &candidate)) {
      printRecord(reporter, tag, tagLength, a.name, nameLength, candidate.url, candidate.length);
    }
  } else {
    const char* url = nullptr;
    size_t length = 0;
    if (refreshUrl(value, n, &url, &length)) printRecord(reporter, tag, tagLength, a.name, nameLength, url, length);
  }
}

// A tag of the link table's rows alone whose copies wait, read as a plain run reads it: names
// matched where they are written, values taken from there where decoding changes nothing, so
// that most tags are never copied. A name found in the row is the row's own bytes there, which
// are what its lower-cased copy would hold.
void reportListedInPlace(const MarkupTag* tag, const TagNameRow& row, LinkReporter* reporter) {
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    const bool copied = tag->copies->made;
    size_t nameLength = 0;
    const char* const found =
        findInLinkRow(row, copied ? a.name : a.rawName, copied ? SIZE_MAX : a.rawNameLength, &nameLength);
    if (!found) continue;
    size_t n = 0;
    const char* const value = reportedValue(tag, static_cast<size_t>(i), &n);
    printRecord(reporter, tag, row.nameLength, found, nameLength, value, n);
  }
}

// Every run with a new option or a terminal comes here; a plain one never does. Out of line:
// inlined, its registers would cost a plain run's every tag in reportLinks.
__attribute__((noinline)) void reportRecords(const MarkupTag* tag, LinkReporter* reporter) {
  // A browser's reading hands over only the attributes that may matter: a start tag without
  // any holds no link and sets no base, and the head's end is no concern of -b's. Only the
  // start of a template counts, and only while the base may still come.
  const unsigned browser = BrowserReading | ResolveLinks;
  if (tag->attributeCount == 0 && (reporter->options & browser) == browser) {
    if (reporter->baseWait != BaseFixed && equalsNoCase(tag->name, "template")) ++reporter->openTemplates;
    return;
  }
  const TagNameRow& row = tag->row ? *tag->row : tagNameRowOf(tag->name);
  if (reporter->options & ResolveLinks) noteBaseOrHeadEnd(tag, row.facts, reporter);
  const char* const list = row.linkAttributes;
  const bool addsRows = (reporter->options & AddedLinkRows) && row.added;
  const AddedLinkRow* const added = addsRows ? row.added : nullptr;
  const size_t addedCount = addsRows ? row.addedCount : 0;
  if (!list && !added) {
    if (!(reporter->options & ResolveLinks) && (row.facts & BaseTagName)) {
      copyAttributes(tag);
      applyBase(tag, reporter);
    }
    return;
  }
  if (!added && tag->copies && !tag->copies->made) {
    reportListedInPlace(tag, row, reporter);
    return;
  }
  // A browser's reading hands over its copies made: no call for them.
  if (tag->copies) copyAttributes(tag);
  // The first http-equiv decides, and the first content is the refresh's, as browsers read them.
  bool refreshPending = added && added->kind == RefreshTarget && isRefresh(tag);
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    size_t nameLength = 0;
    const char* const found = list ? findInLinkRow(row, a.name, SIZE_MAX, &nameLength) : nullptr;
    if (found) {
      printRecord(reporter, tag, row.nameLength, found, nameLength, a.value, std::strlen(a.value));
      continue;
    }
    if (!addedCount) continue;
    nameLength = std::strlen(a.name);
    for (size_t r = 0; r < addedCount; ++r) {
      if (std::strcmp(added[r].attribute, a.name) != 0) continue;
      if (added[r].kind == RefreshTarget) {
        if (!refreshPending) break;
        refreshPending = false;
      }
      printAddedLinks(reporter, tag, row.nameLength, a, nameLength, added[r].kind);
      break;
    }
  }
}

// Under -R, an end tag while the base is not fixed, inside a template or while the head may
// still end: the end of the template, or of the head.
__attribute__((noinline)) void noteEndTag(const MarkupTag* tag, bool headMayEnd, LinkReporter* reporter) {
  const unsigned facts = tagNameRowOf(tag->name).facts;
  if (reporter->openTemplates > 0 && (facts & TemplateTagName)) --reporter->openTemplates;
  if (headMayEnd && (facts & EndsHeadName)) {
    reporter->baseWait = HeadEnded;
    writeWaitingLinks(reporter);
  }
}

// A plain run's start tag. Out of line, so that the records' start tags pay nothing for its
// registers.
__attribute__((noinline)) void reportPlainTag(const MarkupTag* tag, LinkReporter* reporter) {
  // The link table's own rows, found by the name's first letter and length: no table lookup.
  const char* list = linkAttributesOf(tag->name);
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

}  // namespace

void reportLinks(const MarkupTag* tag, LinkReporter* reporter) {
  if (tag->isEndTag) {
    // Most end tags, under -b all but those inside a template, need no look at their name.
    if (!(reporter->options & ResolveLinks) || reporter->baseWait == BaseFixed) return;
    const bool headMayEnd = reporter->baseWait == BaseAwaited && !(reporter->options & BrowserReading);
    if (reporter->openTemplates > 0 || headMayEnd) noteEndTag(tag, headMayEnd, reporter);
    return;
  }
  if (reporter->options) {
    reportRecords(tag, reporter);
    return;
  }
  reportPlainTag(tag, reporter);
}
