// Links resolved as browsers resolve them: every value parsed by the URL parser of
// links/url against the base in force, and written in its serialization.
#pragma once

#include <cstddef>

#include "links/report/link_text.h"
#include "links/url/fast_relative.h"
#include "links/url/url_parser.h"

// What resolving keeps from one link to the next, on the heap: the document's URL, the
// base in force, and the buffers the parser reuses.
struct UrlResolver {
  UrlRecord documentUrl;
  bool hasDocumentUrl = false;
  UrlRecord base;
  bool hasBase = false;
  FastBase fast{};  // the base prepared for the common links
  UrlRecord url;
  UrlScratch scratch;
  UrlRecord standIn;          // a base for telling, where there is none, a relative link from a broken one
  bool marksRejected = true;  // false when no label shows the mark: then no link is parsed twice
  QueryEncoder query{nullptr, 0};  // the document's encoding for queries, under -b
};

// Ends the run with exit 12 when there is no memory for it.
UrlResolver* makeUrlResolver();
void freeUrlResolver(UrlResolver* resolver);

// The document's URL (a -G or -P base), which is also its base until a base tag says
// otherwise; null, or text that is no URL, leaves the document without one.
void setDocumentUrl(UrlResolver* resolver, const char* text);

// A base tag's href, under the whitespace rule and resolved against the document's URL,
// becomes the base. False, leaving the base as it was, when it is no URL or a data: or
// javascript: URL. scratch holds the cleaned value when it had to be copied.
bool setBaseHref(UrlResolver* resolver, const char* value, size_t n, LinkText* scratch);

// The value as browsers read it before resolving: leading and trailing ASCII whitespace
// dropped, tab, line feed and carriage return dropped inside. Into out, NUL-terminated.
void cleanLinkValue(const char* value, size_t n, LinkText* out);

// A link resolved: its URL as head then tail (the common links), or as a parsed URL, or
// neither when it is no URL. Valid until the next call.
struct ResolvedLink {
  const UrlRecord* url;
  const char* head;
  size_t headLength;
  const char* tail;
  size_t tailLength;
  const char* written;  // the value under the whitespace rule, as it is printed when it is no URL
  size_t writtenLength;
  bool rejected;  // no URL by its own fault: without a base, a relative link is not
};

// The value, under the whitespace rule, resolved against the base; without a base, parsed
// on its own. scratch holds the cleaned value when it had to be copied.
ResolvedLink resolveLink(UrlResolver* resolver, const char* value, size_t n, LinkText* scratch);
