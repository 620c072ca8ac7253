#include "resolve_link.h"

#include <cstring>

#include "ascii_case.h"

namespace {

void copyAsWritten(const char* link, size_t n, LinkText* out) {
  char* bytes = reserveLinkText(out, n);
  std::memcpy(bytes, link, n);
  bytes[n] = '\0';
  out->length = n;
}

}  // namespace

void setUriBase(UriBase* base, const char* text, size_t n) {
  clearUriBase(base);
  const char* errorPos = nullptr;
  if (uriParseSingleUriExA(&base->uri, text, text + n, &errorPos) != URI_SUCCESS) return;
  if (!base->uri.scheme.first) {
    uriFreeUriMembersA(&base->uri);
    return;
  }
  base->absolute = true;
}

void clearUriBase(UriBase* base) {
  if (base->absolute) uriFreeUriMembersA(&base->uri);
  base->absolute = false;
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

bool isUriReference(const char* text, size_t n) {
  UriUriA uri;
  const char* errorPos = nullptr;
  if (uriParseSingleUriExA(&uri, text, text + n, &errorPos) != URI_SUCCESS) return false;
  uriFreeUriMembersA(&uri);
  return true;
}

bool resolveLink(const UriBase* base, const char* link, size_t n, LinkText* out) {
  if (!base->absolute) {
    copyAsWritten(link, n, out);
    return false;
  }
  UriUriA reference;
  const char* errorPos = nullptr;
  if (uriParseSingleUriExA(&reference, link, link + n, &errorPos) != URI_SUCCESS) {
    copyAsWritten(link, n, out);
    return false;
  }
  UriUriA resolved;
  bool done = false;
  if (uriAddBaseUriExA(&resolved, &reference, &base->uri, URI_RESOLVE_STRICTLY) == URI_SUCCESS) {
    int chars = 0;
    if (uriToStringCharsRequiredA(&resolved, &chars) == URI_SUCCESS) {
      char* bytes = reserveLinkText(out, static_cast<size_t>(chars));
      int written = 0;
      if (uriToStringA(bytes, &resolved, chars + 1, &written) == URI_SUCCESS) {
        out->length = std::strlen(bytes);
        done = true;
      }
    }
    uriFreeUriMembersA(&resolved);
  }
  uriFreeUriMembersA(&reference);
  if (!done) copyAsWritten(link, n, out);
  return done;
}
