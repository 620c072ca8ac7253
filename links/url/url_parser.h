// The URL parser of browsers: a state machine over the input, against an optional base.
#pragma once

#include <cstddef>
#include <string>

#include "url_record.h"

// Buffers a parser reuses from one URL to the next, so that steady parsing allocates nothing.
struct UrlScratch {
  std::string buffer;
  std::string decoded;
};

// Parses [input, input + n) against base (null for none) into *url. False when the
// value is no URL, then *url is unspecified. Leading and trailing C0 controls and spaces
// are skipped here; the caller has dropped tab, line feed and carriage return.
bool parseUrl(const char* input, size_t n, const UrlRecord* base, UrlRecord* url, UrlScratch* scratch);

// The URL's serialization, appended.
void appendHref(std::string* out, const UrlRecord& url);
