#include "extract_context.h"

namespace {

struct LinkRow {
  const char* tag;
  const char* attributes;
};

constexpr LinkRow kLinkRows[] = {
    {"a", "href"},           {"applet", "code"},   {"area", "href"},      {"bgsound", "src"},
    {"body", "background"},  {"embed", "href src"}, {"fig", "src"},       {"frame", "src"},
    {"iframe", "src"},       {"img", "href lowsrc src"}, {"input", "src"}, {"layer", "src"},
    {"link", "href"},        {"object", "data"},   {"overlay", "src"},    {"script", "src"},
    {"table", "background"}, {"td", "background"}, {"th", "background"},
};

}  // namespace

apr_table_t* makeLinkTable(apr_pool_t* pool) {
  apr_table_t* table = apr_table_make(pool, 10);
  for (const LinkRow& row : kLinkRows) apr_table_add(table, row.tag, row.attributes);
  return table;
}
