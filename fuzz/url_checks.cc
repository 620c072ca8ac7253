// The URL parser fed any bytes as base and value: what it writes reads back as itself,
// holds no byte a URL may not hold, and the fast path gives what the whole parse gives.
#include <cstring>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "links/url/fast_relative.h"
#include "links/url/url_parser.h"

namespace {

struct TextSink {
  std::string* out;
  void append(const char* bytes, size_t n) { out->append(bytes, n); }
};

std::string href(const UrlRecord& url) {
  std::string out;
  TextSink sink{&out};
  writeHref(sink, url);
  return out;
}

// The parser's caller drops these before it parses.
std::string withoutNewlines(const char* bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] != '\t' && bytes[i] != '\n' && bytes[i] != '\r') out.push_back(bytes[i]);
  }
  return out;
}

const char* const kBases[] = {"http://h/d/p?q#f", "https://u:p@[::1]:8/a/b/", "file:///C:/d/x", "sc://h/a/b",
                              "mailto:x", "ws://1.2.3.4/"};

}  // namespace

// Byte 0 picks a base (or none, or the bytes up to the first NUL); the rest is the value.
void checkUrl(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const unsigned pick = data[0] % 8;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string baseText;
  bool hasBase = pick < 7;
  if (pick < 6) {
    baseText = kBases[pick];
  } else if (pick == 6) {
    const size_t nul = rest.find('\0');
    baseText = withoutNewlines(rest.data(), nul == std::string::npos ? 0 : nul);
    rest = nul == std::string::npos ? rest : rest.substr(nul + 1);
  }
  const std::string value = withoutNewlines(rest.data(), rest.size());
  UrlScratch scratch;
  UrlRecord base;
  if (hasBase && !parseUrl(baseText.data(), baseText.size(), nullptr, &base, &scratch)) hasBase = false;
  UrlRecord url;
  const bool ok = parseUrl(value.data(), value.size(), hasBase ? &base : nullptr, &url, &scratch);
  if (hasBase) {
    FastBase fast{};
    prepareFastBase(base, &fast);
    size_t head = 0;
    size_t tail = 0;
    if (resolveFast(fast, value.data(), value.size(), &head, &tail)) {
      FUZZ_CHECK(ok);
      FUZZ_CHECK(std::string(fast.href.data(), head) + value.substr(tail) == href(url));
    }
  }
  // A link taken for its own serialization must be one, against any base.
  if (isSerializedHttpUrl(value.data(), value.size())) FUZZ_CHECK(ok && href(url) == value);
  if (!ok) return;
  const std::string written = href(url);
  for (char c : written) {
    const unsigned char u = static_cast<unsigned char>(c);
    FUZZ_CHECK(u >= 0x20 && u < 0x7F);
  }
  UrlRecord again;
  FUZZ_CHECK(parseUrl(written.data(), written.size(), nullptr, &again, &scratch));
  FUZZ_CHECK(href(again) == written);
}
