#include "resolve_link.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "ascii_case.h"
#include "markup/out_of_memory.h"

namespace {

// The value under the whitespace rule: in place when nothing inside it changes, as with
// most values, so that a long one is not held twice; else cleaned into scratch.
const char* cleanedValue(const char* value, size_t n, LinkText* scratch, size_t* length) {
  const char* start = value;
  const char* end = value + n;
  while (start < end && asciiWhitespace(*start)) ++start;
  while (end > start && asciiWhitespace(end[-1])) --end;
  bool inside = false;
  for (const char* p = start; p < end; ++p) inside |= *p == '\t' || *p == '\n' || *p == '\r';
  if (!inside) {
    *length = static_cast<size_t>(end - start);
    return start;
  }
  cleanLinkValue(start, static_cast<size_t>(end - start), scratch);
  *length = scratch->length;
  return scratch->bytes;
}

}  // namespace

UrlResolver* makeUrlResolver() {
  void* memory = std::malloc(sizeof(UrlResolver));
  if (!memory) exitOutOfMemory();
  UrlResolver* resolver = new (memory) UrlResolver;
  static const char kStandIn[] = "https://stand.in/";
  parseUrl(kStandIn, sizeof kStandIn - 1, nullptr, &resolver->standIn, &resolver->scratch);
  return resolver;
}

void freeUrlResolver(UrlResolver* resolver) {
  if (!resolver) return;
  resolver->~UrlResolver();
  std::free(resolver);
}

void setDocumentUrl(UrlResolver* resolver, const char* text) {
  resolver->hasDocumentUrl = false;
  resolver->hasBase = false;
  if (!text) return;
  LinkText cleaned{};
  cleanLinkValue(text, std::strlen(text), &cleaned);
  resolver->hasDocumentUrl =
      parseUrl(cleaned.bytes, cleaned.length, nullptr, &resolver->documentUrl, &resolver->scratch);
  releaseLinkText(&cleaned);
  if (resolver->hasDocumentUrl) {
    resolver->base = resolver->documentUrl;
    resolver->hasBase = true;
  }
  resolver->fast.usable = false;
  if (resolver->hasBase) prepareFastBase(resolver->base, &resolver->fast);
}

bool setBaseHref(UrlResolver* resolver, const char* value, size_t n, LinkText* scratch) {
  size_t length = 0;
  const char* href = cleanedValue(value, n, scratch, &length);
  const UrlRecord* against = resolver->hasDocumentUrl ? &resolver->documentUrl : nullptr;
  if (!parseUrl(href, length, against, &resolver->url, &resolver->scratch)) return false;
  // A base tag may be as long as a page: its URL moves into place, never copied.
  swapUrls(&resolver->base, &resolver->url);
  resolver->hasBase = true;
  prepareFastBase(resolver->base, &resolver->fast);
  return true;
}

void cleanLinkValue(const char* value, size_t n, LinkText* out) {
  const char* start = value;
  const char* end = value + n;
  while (start < end && asciiWhitespace(*start)) ++start;
  while (end > start && asciiWhitespace(end[-1])) --end;
  char* bytes = reserveLinkText(out, static_cast<size_t>(end - start));
  size_t length = 0;
  for (const char* p = start; p < end; ++p) {
    if (*p != '\t' && *p != '\n' && *p != '\r') bytes[length++] = *p;
  }
  bytes[length] = '\0';
  out->length = length;
}

ResolvedLink resolveLink(UrlResolver* resolver, const char* value, size_t n, LinkText* scratch) {
  ResolvedLink resolved{nullptr, nullptr, 0, nullptr, 0, nullptr, 0, false};
  const char* start = value;
  const char* end = value + n;
  while (start < end && asciiWhitespace(*start)) ++start;
  while (end > start && asciiWhitespace(end[-1])) --end;
  size_t length = static_cast<size_t>(end - start);
  size_t headLength = 0;
  size_t tailStart = 0;
  // The fast path takes no tab, line feed or carriage return: a link it takes is clean as
  // it stands, and needs no copy.
  if (resolver->hasBase && resolveFast(resolver->fast, start, length, &headLength, &tailStart)) {
    resolved.head = resolver->fast.directory.data();
    resolved.headLength = headLength;
    resolved.tail = start + tailStart;
    resolved.tailLength = length - tailStart;
    return resolved;
  }
  const char* link = cleanedValue(start, length, scratch, &length);
  resolved.written = link;
  resolved.writtenLength = length;
  const UrlRecord* base = resolver->hasBase ? &resolver->base : nullptr;
  if (parseUrl(link, length, base, &resolver->url, &resolver->scratch)) {
    resolved.url = &resolver->url;
    return resolved;
  }
  resolved.rejected = base || !parseUrl(link, length, &resolver->standIn, &resolver->url, &resolver->scratch);
  return resolved;
}
