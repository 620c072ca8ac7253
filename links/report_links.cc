#include <cstddef>
#include <cstdio>
#include <cstring>

#include <apr_strings.h>

#include "extract_context.h"
#include "markup/byte_class.h"
#include "markup/markup.h"

namespace {

char lowerAscii(char c) { return kLowerAscii.of[static_cast<unsigned char>(c)]; }

bool startsWithNoCase(const char* s, const char* prefix) {
  for (; *prefix; ++s, ++prefix) {
    if (lowerAscii(*s) != *prefix) return false;
  }
  return true;
}

bool equalsNoCase(const char* s, const char* lowerWord) {
  return startsWithNoCase(s, lowerWord) && s[std::strlen(lowerWord)] == '\0';
}

// Straight into the stream's buffer while it has room, by the test putc_unlocked makes;
// fwrite otherwise. Line-buffered and unbuffered streams keep the end at or before the
// write position, so a signed difference sends them to fwrite.
void putBytes(const char* bytes, size_t n) {
#ifdef __GLIBC__
  FILE* out = stdout;
  if (n == 0) return;  // an empty value: the stream may have no buffer yet
  if (out->_IO_write_end - out->_IO_write_ptr >= static_cast<ptrdiff_t>(n)) {
    std::memcpy(out->_IO_write_ptr, bytes, n);
    out->_IO_write_ptr += n;
    return;
  }
#endif
  fwrite_unlocked(bytes, 1, n, stdout);
}

// Writes the pieces of "%s\n", "%s%s\n" or "%s/%s\n" without parsing a format per link;
// each string ends at its first NUL, as %s ends it. Unlocked: qvlinks runs one thread.
void putText(const char* text) { putBytes(text, std::strlen(text)); }

void printLink(const char* base, const char* value) {
  if (base) {
    putText(base);
    if (value[0] != '/') putc_unlocked('/', stdout);
  }
  putText(value);
  putc_unlocked('\n', stdout);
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
  // The same answer as strstr on two lower-cased copies, without making the copies:
  // only where the first letter matches is the rest compared.
  const char first = lowerAscii(name[0]);
  if (first == '\0') return 1;
  for (const char* start = list; *start; ++start) {
    if (lowerAscii(*start) != first) continue;
    const char* l = start + 1;
    const char* n = name + 1;
    while (*n && lowerAscii(*l) == lowerAscii(*n)) {
      ++l;
      ++n;
    }
    if (!*n) return 1;
  }
  return 0;
}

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
