// Links resolved against a base URI by RFC 3986 section 5, through uriparser.
#pragma once

#include <uriparser/Uri.h>

#include <cstddef>

#include "link_text.h"

// The base in force, parsed once for all the links that use it.
struct UriBase {
  UriUriA uri;
  bool absolute;  // uri holds a parsed URI with a scheme: only then are links resolved
};

// Parses text as the base; a text that is no absolute URI leaves a base that resolves
// nothing. The base points into text, which must outlive it.
void setUriBase(UriBase* base, const char* text, size_t n);

void clearUriBase(UriBase* base);

// The value as browsers read it before resolving: leading and trailing ASCII whitespace
// dropped, tab, line feed and carriage return dropped inside. Into out, NUL-terminated.
void cleanLinkValue(const char* value, size_t n, LinkText* out);

// True when [text, text + n) parses as a URI reference.
bool isUriReference(const char* text, size_t n);

// The cleaned link resolved against base into out; when base is not absolute or the link
// is no URI reference, the link as it is. Returns false in that second case.
bool resolveLink(const UriBase* base, const char* link, size_t n, LinkText* out);
