#include "resolve_link.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "ascii_case.h"
#include "markup/out_of_memory.h"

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
}

bool setBaseHref(UrlResolver* resolver, const char* href, size_t n) {
  const UrlRecord* against = resolver->hasDocumentUrl ? &resolver->documentUrl : nullptr;
  if (!parseUrl(href, n, against, &resolver->url, &resolver->scratch)) return false;
  resolver->base = resolver->url;
  resolver->hasBase = true;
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

const UrlRecord* resolveLink(UrlResolver* resolver, const char* link, size_t n, bool* rejected) {
  const UrlRecord* base = resolver->hasBase ? &resolver->base : nullptr;
  if (parseUrl(link, n, base, &resolver->url, &resolver->scratch)) {
    *rejected = false;
    return &resolver->url;
  }
  *rejected = base || !parseUrl(link, n, &resolver->standIn, &resolver->url, &resolver->scratch);
  return nullptr;
}
