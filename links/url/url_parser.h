// The URL parser of browsers: a state machine over the input, against an optional base.
#pragma once

#include <cstddef>
#include <cstdint>
#include "links/url/url_text.h"

#include "links/url/url_record.h"

// Buffers a parser reuses from one URL to the next, so that steady parsing allocates nothing.
struct UrlScratch {
  UrlText buffer;
  UrlText decoded;
};

// A document's URLs are parsed in its encoding: in an http, https, ftp or file URL the
// query's text past ASCII (UTF-8 in the input) is written as that encoding's bytes, and a
// code point it cannot encode as "&#N;", each percent-encoded. encode writes the bytes of
// one code point in `encoding` and returns their number, 0 where it has none; null encode
// is UTF-8, the query as it stands.
struct QueryEncoder {
  size_t (*encode)(int encoding, uint32_t codePoint, char* out);  // out has room for 16 bytes
  int encoding;
};

// Parses [input, input + n) against base (null for none) into *url. False when the
// value is no URL, then *url is unspecified. Leading and trailing C0 controls and spaces
// are skipped here; the caller has dropped tab, line feed and carriage return.
bool parseUrl(const char* input, size_t n, const UrlRecord* base, UrlRecord* url, UrlScratch* scratch,
              QueryEncoder query = QueryEncoder{nullptr, 0});

// The authority after "//": userinfo, host and port, handed in pieces to sink.append(bytes, n).
template <class Sink>
void writeAuthority(Sink& sink, const UrlRecord& url) {
  if (!url.username.empty() || !url.password.empty()) {
    sink.append(url.username.data(), url.username.size());
    if (!url.password.empty()) {
      sink.append(":", 1);
      sink.append(url.password.data(), url.password.size());
    }
    sink.append("@", 1);
  }
  sink.append(url.host.data(), url.host.size());
  if (url.port >= 0) {
    char digits[8];
    size_t i = sizeof digits;
    unsigned port = static_cast<unsigned>(url.port);
    do {
      digits[--i] = static_cast<char>('0' + port % 10);
      port /= 10;
    } while (port > 0);
    digits[--i] = ':';
    sink.append(digits + i, sizeof digits - i);
  }
}

// The URL's serialization, handed in pieces to sink.append(bytes, n): a string, or a
// field of the output written as it comes, with no copy of the whole.
template <class Sink>
void writeHref(Sink& sink, const UrlRecord& url) {
  sink.append(url.scheme.data(), url.scheme.size());
  sink.append(":", 1);
  if (url.hostKind != HostKind::None) {
    sink.append("//", 2);
    writeAuthority(sink, url);
  } else if (!url.opaquePath && url.path.size() > 1 && url.path[0] == '/' && url.path[1] == '/') {
    // Without it, a path whose first segment is empty would read back as a host.
    sink.append("/.", 2);
  }
  sink.append(url.path.data(), url.path.size());
  if (url.hasQuery) {
    sink.append("?", 1);
    sink.append(url.query.data(), url.query.size());
  }
  if (url.hasFragment) {
    sink.append("#", 1);
    sink.append(url.fragment.data(), url.fragment.size());
  }
}
