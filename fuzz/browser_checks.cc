// The browser tokenizer on any input: every tag it hands over lies in the window and holds
// NUL-terminated names and values, and a scan of the document as one window and one read
// through windows of a size the input picks give the same tags; read with its encoding
// tentative, it stops at most at a <meta>, with the whole scan's tags before. Links its own
// reportLinks.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "links/browser/browser_scan.h"

namespace {

struct Tag {
  std::string text;  // name, end flag, attributes
  size_t start, end;
  bool operator==(const Tag& o) const { return text == o.text && start == o.start && end == o.end; }
};

}  // namespace

struct LinkReporter {
  std::vector<Tag>* tags;
  const char* origin;      // where the document's first byte lies now
  const char* windowEnd;   // past the window's last byte
};

void reportLinks(const MarkupTag* tag, LinkReporter* context) {
  FUZZ_CHECK(tag->tagStart >= context->origin && tag->tagStart < tag->tagEnd && tag->tagEnd <= context->windowEnd);
  FUZZ_CHECK(tag->tagStart[0] == '<' && tag->tagEnd[-1] == '>');
  FUZZ_CHECK(tag->name[0] != '\0');
  Tag t{std::string(tag->isEndTag ? "/" : "") + tag->name, static_cast<size_t>(tag->tagStart - context->origin),
        static_cast<size_t>(tag->tagEnd - context->origin)};
  FUZZ_CHECK(!tag->isEndTag || tag->attributeCount == 0);
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i) {
    const MarkupAttribute& a = tag->attributes[i];
    FUZZ_CHECK(a.name[0] != '\0');
    t.text += std::string(" ") + a.name + "=" + std::string(a.value, std::strlen(a.value));
  }
  context->tags->push_back(t);
}

namespace {

std::vector<Tag> wholeScan(const char* document, size_t n, unsigned options) {
  std::unique_ptr<char[]> copy(new char[n ? n : 1]);
  if (n) std::memcpy(copy.get(), document, n);
  std::vector<Tag> tags;
  LinkReporter context{&tags, copy.get(), copy.get() + n};
  scanBrowserDocument(&context, copy.get(), n, options);
  return tags;
}

// The document read as windows-1252, tentatively: true when a <meta> named another.
std::vector<Tag> tentativeScan(const char* document, size_t n, bool* changed) {
  std::unique_ptr<char[]> copy(new char[n ? n : 1]);
  if (n) std::memcpy(copy.get(), document, n);
  std::vector<Tag> tags;
  LinkReporter context{&tags, copy.get(), copy.get() + n};
  Encoding named = Encoding::Windows1252;
  *changed = scanBrowserDocumentTentative(&context, copy.get(), n, Encoding::Windows1252, &named);
  FUZZ_CHECK(!*changed || named != Encoding::Windows1252);
  return tags;
}

// The window in exact-size blocks, moved as the driver moves it, growing by `block` bytes.
std::vector<Tag> windowedScan(const char* document, size_t n, unsigned options, size_t block) {
  std::vector<Tag> tags;
  auto scan = std::make_unique<BrowserScan>();
  std::unique_ptr<char[]> window(new char[1]);
  size_t kept = 0, dropped = 0, read = 0;
  beginBrowserScan(scan.get(), window.get(), options);
  for (;;) {
    const size_t more = std::min(block, n - read);
    std::unique_ptr<char[]> grown(new char[kept + more ? kept + more : 1]);
    if (kept) std::memcpy(grown.get(), window.get(), kept);
    if (more) std::memcpy(grown.get() + kept, document + read, more);
    moveBrowserScan(scan.get(), window.get(), grown.get());
    window = std::move(grown);
    read += more;
    const bool final = read == n;
    LinkReporter context{&tags, window.get() - dropped, window.get() + kept + more};
    const char* const keep = scanBrowserWindow(scan.get(), &context, window.get() + kept + more, final);
    FUZZ_CHECK(keep >= window.get() && keep <= window.get() + kept + more);
    if (final) break;
    const size_t from = static_cast<size_t>(keep - window.get());
    std::unique_ptr<char[]> moved(new char[kept + more - from ? kept + more - from : 1]);
    if (kept + more - from) std::memcpy(moved.get(), keep, kept + more - from);
    moveBrowserScan(scan.get(), keep, moved.get());
    dropped += from;
    kept = kept + more - from;
    window = std::move(moved);
  }
  endBrowserScan(scan.get());
  return tags;
}

}  // namespace

// The first byte picks the options (its low two bits) and the window's block (the rest, 1 to 64).
void checkBrowserTokenizer(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const unsigned options = data[0] & 3u;
  const size_t block = 1 + (data[0] >> 2);
  const char* const document = reinterpret_cast<const char*>(data + 1);
  const std::vector<Tag> whole = wholeScan(document, size - 1, options);
  FUZZ_CHECK(windowedScan(document, size - 1, options, block) == whole);
  bool changed = false;
  const std::vector<Tag> first = tentativeScan(document, size - 1, &changed);
  const std::vector<Tag> plain = options == 0 ? whole : wholeScan(document, size - 1, 0);
  FUZZ_CHECK(first.size() <= plain.size() && std::equal(first.begin(), first.end(), plain.begin()));
  FUZZ_CHECK(changed ? !first.empty() && first.back().text.compare(0, 5, "meta ") == 0 : first.size() == plain.size());
}
