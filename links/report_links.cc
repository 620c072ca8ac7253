#include <cstddef>
#include <cstdio>
#include <cstring>

#include <apr_strings.h>

#include "ascii_case.h"
#include "link_output.h"
#include "link_table.h"
#include "markup/markup.h"
#include "report_links.h"

namespace {

// Writes the pieces of "%s\n", "%s%s\n" or "%s/%s\n" without parsing a format per link;
// each string ends at its first NUL, as %s ends it.
void printLink(const char* base, const char* value) {
  if (base) {
    putText(base);
    if (value[0] != '/') putByte('/');
  }
  putText(value);
  putByte('\n');
}

void applyBase(const MarkupTag* tag, ExtractContext* context) {
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    if (!equalsNoCase(a.name, "href")) continue;
    const char* v = a.value;
    if (!context->baseUrl || startsWithNoCase(v, "http://") || startsWithNoCase(v, "https://")) {
      context->baseUrl = apr_pstrdup(context->pool, v);
    } else if (v[0] == '/') {
      context->baseUrl = apr_pstrcat(context->pool, context->baseUrl, v, nullptr);
    } else {
      context->baseUrl = apr_pstrcat(context->pool, context->baseUrl, "/", v, nullptr);
    }
  }
  if (context->baseUrl) {
    size_t n = std::strlen(context->baseUrl);
    while (n > 0 && context->baseUrl[n - 1] == '/') context->baseUrl[--n] = '\0';
  }
}

}  // namespace

void reportLinks(const MarkupTag* tag, ExtractContext* context) {
  if (tag->isEndTag) return;
  if (const char* list = mayBeLinkTag(tag->name) ? apr_table_get(context->linkTable, tag->name) : nullptr) {
    for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
      const MarkupAttribute& a = tag->attributes[i];
      if (containsNoCase(list, a.name)) printLink(context->baseUrl, a.value);
    }
    return;
  }
  if (equalsNoCase(tag->name, "base")) applyBase(tag, context);
}
