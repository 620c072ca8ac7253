// A parsed URL's serialization as a std::string, for the tests' comparisons.
#pragma once

#include <string>

#include "links/url/url_parser.h"

struct HrefString {
  std::string* out;
  void append(const char* bytes, size_t n) { out->append(bytes, n); }
};

inline std::string hrefString(const UrlRecord& url) {
  std::string out;
  HrefString sink{&out};
  writeHref(sink, url);
  return out;
}
