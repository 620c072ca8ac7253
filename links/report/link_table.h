// The tags whose attributes carry links, and how their names are matched.
#pragma once

#include <apr_pools.h>
#include <apr_tables.h>

#include <cstddef>
#include <cstdint>

#include "links/common/byte_classes.h"

// Builds the table of the tags whose attributes carry links: tag name -> a
// space-separated list of attribute names.
apr_table_t* makeLinkTable(apr_pool_t* pool);

// False only for a name that no row of the link table can match: most tags of a page
// are settled by one table load instead of a lookup.
bool mayBeLinkTag(const char* name);

// The attributes of the link table's row for `name` (lower case), as makeLinkTable holds them:
// apr_table_get's answer, from the rows themselves.
const char* linkAttributesOf(const char* name);

// 1 if `name` occurs anywhere in `list`, ASCII letters compared ignoring case: a
// substring test, so a piece of an attribute name in the list counts.
int containsNoCase(const char* list, const char* name);

// containsNoCase for a name given as its n bytes (no NUL among them), as it is written.
int containsNoCaseSpan(const char* list, const char* name, size_t n);

// Where containsNoCaseSpan finds the name in list: the list's own bytes there (the name in
// lower case, when the list is written in lower case), or null where it finds none. An empty
// name is found at the list's start.
const char* findNoCaseSpan(const char* list, const char* name, size_t n);

// Row i of the link table (false past the last): for readers that match names whole.
bool linkTableRow(size_t i, const char** tag, const char** attributes);

// How an added row's attribute holds its links.
enum AddedLinkKind {
  OneLink,        // the value is one link
  LinkList,       // ping: links separated by ASCII whitespace
  CandidateList,  // srcset, imagesrcset: one link per candidate
  RefreshTarget,  // meta content, when http-equiv is refresh: the URL after the delay
};

struct AddedLinkRow {
  const char* tag;
  const char* attribute;  // matched exactly
  AddedLinkKind kind;
};

// The rows for tag (lower case) among HTML5's link attributes that the link table lacks:
// *count rows from the returned one, or null.
const AddedLinkRow* findAddedLinkRows(const char* tag, size_t* count);

// Added row i, or null past the last.
const AddedLinkRow* addedLinkRowAt(size_t i);

// What a tag's name means to a reader of the base rules.
enum TagNameFacts : unsigned {
  BaseTagName = 1,        // base
  TemplateTagName = 2,    // template
  StandsInHeadName = 4,   // a start tag of this name leaves the head open
  EndsHeadName = 8,       // an end tag of this name closes the head: head, body, html, br
};

// Everything the reporter asks of a tag's name, from one lookup rather than one per question.
struct TagNameRow {
  const char* name;            // the name as the row writes it (lower case), or null
  size_t nameLength;           // its bytes, where there is a row; else 0
  const char* linkAttributes;  // linkAttributesOf's answer
  size_t linkAttributesLength;
  const char* words[3];        // the list's words, each where the list holds it, and their lengths
  size_t wordLengths[3];
  size_t wordCount;
  uint32_t listBytes;          // the bytes the list holds: bit c - 'a' for each letter, bit 26 for a space
  const AddedLinkRow* added;   // findAddedLinkRows's answer and count
  size_t addedCount;
  unsigned facts;              // TagNameFacts, ASCII case ignored as equalsNoCase ignores it
};

// The row of the name (NUL-terminated); for a name the reporter has no use for, which is most
// of a page's, a row of nulls and zeros. Where the name differs from the row's in ASCII case
// alone, the row without its added rows, which match exactly.
const TagNameRow& tagNameRowOf(const char* name);

// findInLinkRow for a name that is none of the row's words: the substring search.
const char* searchLinkRow(const TagNameRow& row, const char* name, size_t n, size_t* length);

// Where the row's list holds the attribute's name (NUL-terminated, n bytes where known, else
// SIZE_MAX): containsNoCase's answer, as the list's own bytes, with *length the name's bytes;
// null where it is not held, *length then untouched. Inline: it runs for every attribute of a
// tag with a row, and most of those it finds are one of the row's words.
inline const char* findInLinkRow(const TagNameRow& row, const char* name, size_t n, size_t* length) {
  for (size_t w = 0; w < row.wordCount; ++w) {
    const char* const word = row.words[w];
    const size_t m = row.wordLengths[w];
    if (n != SIZE_MAX && n != m) continue;
    size_t k = 0;
    while (k < m && kLowerAscii.of[static_cast<unsigned char>(name[k])] == word[k]) ++k;
    if (k == m && (n == m || name[m] == '\0')) {
      *length = m;
      return word;
    }
  }
  return searchLinkRow(row, name, n, length);
}
