#include "links/report/resolve_link.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "links/common/ascii_case.h"
#include "links/common/out_of_memory.h"
#include "links/structure/vector_path.h"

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

// Without a base, a value that opens with no scheme is no URL: the parser's scheme start
// and scheme states, in a loop short enough to spare most relative links the whole parse.
// A leading control or space is left to the parser, which strips those first.
bool opensWithoutScheme(const char* p, size_t n) {
  if (n == 0) return true;
  const auto isAlpha = [](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  if (static_cast<unsigned char>(p[0]) <= 0x20) return false;
  if (!isAlpha(static_cast<unsigned char>(p[0]))) return true;
  for (size_t i = 1; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == ':') return false;
    if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return true;
  }
  return true;
}

#if defined(QV_WIDE_COMMON_LINKS)
// QV_NO_SIMD=1 takes the byte loops here too, as in the readers.
const VectorPath kCommonLinksPath = startupVectorPath();
#endif

// asciiWhitespace by one test of a bit: tab, line feed, form feed, carriage return, space.
inline bool edgeWhitespace(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 && ((uint64_t{0x100003600} >> u) & 1) != 0;
}

// The common links, relative against an http(s) base or absolute as they serialize.
bool resolveCommon(const FastBase& fast, const char* link, size_t n, CommonLink* out) {
#if defined(QV_WIDE_COMMON_LINKS)
  if (kCommonLinksPath == VectorPath::Avx2) return resolveCommonAvx2(fast, link, n, out);
  if (kCommonLinksPath == VectorPath::Sse2) return resolveCommonSse2(fast, link, n, out);
#endif
  return resolveCommonPlain(fast, link, n, out);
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
  // No base, no relative link taken by the fast path: resolveLink asks it without looking
  // at hasBase.
  resolver->fast.usable = false;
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
  if (resolver->hasBase) prepareFastBase(resolver->base, &resolver->fast);
}

bool setBaseHref(UrlResolver* resolver, const char* value, size_t n, LinkText* scratch) {
  size_t length = 0;
  const char* href = cleanedValue(value, n, scratch, &length);
  const UrlRecord* against = resolver->hasDocumentUrl ? &resolver->documentUrl : nullptr;
  if (!parseUrl(href, length, against, &resolver->url, &resolver->scratch, resolver->query)) return false;
  // A browser freezes no data: or javascript: URL as a base: the document's URL stays.
  if (resolver->url.scheme == "data" || resolver->url.scheme == "javascript") return false;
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

namespace {

// A link the fast paths leave: through the parser, against the base or on its own. Apart
// from resolveLink, so that the common link's road keeps few registers to save.
__attribute__((noinline)) ResolvedLink resolveWhole(UrlResolver* resolver, const char* start, size_t length,
                                                    LinkText* scratch) {
  ResolvedLink resolved{nullptr, nullptr, 0, nullptr, 0, nullptr, 0, false};
  const char* link = cleanedValue(start, length, scratch, &length);
  resolved.written = link;
  resolved.writtenLength = length;
  const UrlRecord* base = resolver->hasBase ? &resolver->base : nullptr;
  if ((base || !opensWithoutScheme(link, length)) &&
      parseUrl(link, length, base, &resolver->url, &resolver->scratch, resolver->query)) {
    resolved.url = &resolver->url;
    return resolved;
  }
  resolved.rejected = base || (resolver->marksRejected &&
                               !parseUrl(link, length, &resolver->standIn, &resolver->url, &resolver->scratch));
  return resolved;
}

}  // namespace

ResolvedLink resolveLink(UrlResolver* resolver, const char* value, size_t n, LinkText* scratch) {
  const char* start = value;
  const char* end = value + n;
  while (start < end && edgeWhitespace(*start)) ++start;
  while (end > start && edgeWhitespace(end[-1])) --end;
  const size_t length = static_cast<size_t>(end - start);
  // The fast path takes no tab, line feed or carriage return: a link it takes is clean as
  // it stands, and needs no copy. Without a base only an absolute link can be taken, and
  // then fast.usable is false.
  CommonLink common{nullptr, 0, 0};
  if (!resolveCommon(resolver->fast, start, length, &common)) return resolveWhole(resolver, start, length, scratch);
  return ResolvedLink{nullptr, common.head, common.headLength, start + common.tailStart, length - common.tailStart,
                      nullptr, 0, false};
}
