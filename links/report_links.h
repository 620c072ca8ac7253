// What the driver hands, through the scanner, to every call of reportLinks.
#pragma once

#include <apr_pools.h>
#include <apr_tables.h>

struct ExtractContext {
  apr_pool_t* pool;        // the current document's: bases live here
  apr_table_t* linkTable;  // tag name -> space-separated link attribute names
  char* baseUrl;           // a pool copy, or null while no base is known
};
