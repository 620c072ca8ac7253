// What the driver hands, through the scanner, to every call of reportLinks.
#pragma once

#include <apr_pools.h>
#include <apr_tables.h>

struct ExtractContext {
  apr_pool_t* pool;
  apr_table_t* linkTable;  // tag name -> space-separated link attribute names
  char* baseUrl;           // a pool copy, or null while no base is known
};

// Builds the table of the tags whose attributes carry links.
apr_table_t* makeLinkTable(apr_pool_t* pool);

// False only for a name that no row of the link table can match: most tags of a page
// are settled by one table load instead of a lookup.
bool mayBeLinkTag(const char* name);

// 1 if `name` occurs anywhere in `list`, ASCII letters compared ignoring case: a
// substring test, so a piece of an attribute name in the list counts.
int containsNoCase(const char* list, const char* name);
