/*
 * Reads a refresh value from left to right: delay, separator, optional url= prefix, optional
 * quotes. The URL returned points into the caller's content, uncopied and undecoded.
 */
#include "links/report/meta_refresh.h"

#include "links/common/ascii_case.h"

namespace {

bool asciiDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipWhitespace(const char* p, const char* end) {
  while (p < end && asciiWhitespace(*p)) ++p;
  return p;
}

}  // namespace

bool refreshUrl(const char* content, size_t n, const char** url, size_t* length) {
  const char* const end = content + n;
  const char* p = skipWhitespace(content, end);
  const char* const digits = p;
  while (p < end && asciiDigit(*p)) ++p;
  // A leading dot will do for the delay, so .5;a.html passes, while a.html alone is refused.
  if (p == digits && (p == end || *p != '.')) return false;
  while (p < end && (asciiDigit(*p) || *p == '.')) ++p;
  if (p < end) {
    // Whitespace alone can separate, so 5 a.html gives a.html, but 5a.html is refused.
    if (*p != ';' && *p != ',' && !asciiWhitespace(*p)) return false;
    p = skipWhitespace(p, end);
    if (p < end && (*p == ';' || *p == ',')) ++p;
    p = skipWhitespace(p, end);
  }
  if (p == end) return false;
  // "url=" may stand before the URL, in any case and with spaces around "=".
  const char* start = p;
  bool quotesMayFollow = true;
  if (lowerAscii(*p) == 'u') {
    ++p;
    if (p < end && lowerAscii(*p) == 'r') {
      ++p;
      if (p < end && lowerAscii(*p) == 'l') {
        ++p;
        p = skipWhitespace(p, end);
        if (p < end && *p == '=') {
          p = skipWhitespace(p + 1, end);
          start = p;
        } else {
          // start still points at the u, so in 5;url.html the URL is url.html.
          quotesMayFollow = false;
        }
      } else {
        quotesMayFollow = false;
      }
    } else {
      quotesMayFollow = false;
    }
  }
  // An unclosed quote lets the URL run to the end; after a closed one the rest is dropped.
  const char* stop = end;
  if (quotesMayFollow && start < end && (*start == '\'' || *start == '"')) {
    const char quote = *start++;
    for (const char* q = start; q < end; ++q) {
      if (*q == quote) {
        stop = q;
        break;
      }
    }
  }
  // An empty URL names the page itself: no link.
  *url = start;
  *length = static_cast<size_t>(stop - start);
  return *length > 0;
}
