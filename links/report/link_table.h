// The tags whose attributes carry links, and how their names are matched.
#pragma once

#include <apr_pools.h>
#include <apr_tables.h>

#include <cstddef>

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
