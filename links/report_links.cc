#include <cstdio>
#include <cstring>

#include <apr_strings.h>

#include "extract_context.h"
#include "markup/markup.h"

namespace {

// tolower in the default locale, which qvlinks never changes: A to Z only.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool startsWithNoCase(const char* s, const char* prefix) {
  for (; *prefix; ++s, ++prefix) {
    if (lowerAscii(*s) != *prefix) return false;
  }
  return true;
}

bool equalsNoCase(const char* s, const char* lowerWord) { return startsWithNoCase(s, lowerWord) && s[std::strlen(lowerWord)] == '\0'; }

// Writes the pieces of "%s\n", "%s%s\n" or "%s/%s\n" without parsing a format per link;
// fputs stops at a NUL just as %s does.
void printLink(const char* base, const char* value) {
  if (base) {
    std::fputs(base, stdout);
    if (value[0] != '/') std::putc('/', stdout);
  }
  std::fputs(value, stdout);
  std::putc('\n', stdout);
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

int containsNoCase(const char* list, const char* name) {
  // The same answer as strstr on two lower-cased copies, without making the copies.
  for (const char* start = list;; ++start) {
    const char* l = start;
    const char* n = name;
    while (*n && lowerAscii(*l) == lowerAscii(*n)) {
      ++l;
      ++n;
    }
    if (!*n) return 1;
    if (!*start) return 0;
  }
}

void reportLinks(const MarkupTag* tag, ExtractContext* context) {
  if (tag->isEndTag) return;
  if (const char* list = apr_table_get(context->linkTable, tag->name)) {
    for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
      const MarkupAttribute& a = tag->attributes[i];
      if (containsNoCase(list, a.name)) printLink(context->baseUrl, a.value);
    }
    return;
  }
  if (equalsNoCase(tag->name, "base")) applyBase(tag, context);
}
