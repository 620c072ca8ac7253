/*
 * Runs the browser tokenizer over a document and records each tag it reports, so that tests can
 * compare the results. The document is given either as one window or as a stream of blocks, and
 * both ways lead through reportLinks, which turns pointers into document offsets by way of
 * LinkReporter. The describe functions render the records as text.
 */
#include "tests/browser/browser_recording.h"

#include <cstdio>
#include <cstring>
#include <memory>

// Made anew for each window, because origin changes whenever the block moves or bytes are dropped.
struct LinkReporter {
  std::vector<BrowserTag>* tags;
  const char* origin;  // where the document's first byte lies now
};

// Names and values are copied into strings, so a record outlives the window that the tag points
// into.
void reportLinks(const MarkupTag* tag, LinkReporter* context) {
  BrowserTag t;
  t.name = tag->name;
  t.isEndTag = tag->isEndTag != 0;
  for (ptrdiff_t i = 0; i < tag->attributeCount; ++i)
    t.attributes.emplace_back(tag->attributes[i].name, tag->attributes[i].value);
  t.start = static_cast<size_t>(tag->tagStart - context->origin);
  t.end = static_cast<size_t>(tag->tagEnd - context->origin);
  context->tags->push_back(t);
}

// For the document <a href="x"></a> the two tags read <a href="x"> @0-12 and </a> @12-16.
std::string describe(const BrowserTag& tag) {
  std::string s = tag.isEndTag ? "</" : "<";
  s += tag.name;
  for (const auto& a : tag.attributes) s += " " + a.first + "=\"" + a.second + "\"";
  s += "> @" + std::to_string(tag.start) + "-" + std::to_string(tag.end);
  return s;
}

std::string describe(const std::vector<BrowserTag>& tags) {
  std::string s;
  for (const BrowserTag& t : tags) s += describe(t) + "\n";
  return s;
}

std::vector<BrowserTag> browserTags(const std::string& document, unsigned options, BrowserTextState state,
                                    const char* lastStartTag, std::vector<TraceSpan>* trace) {
  // An exact-size copy: a read past the end is the sanitizers' to find.
  std::unique_ptr<char[]> copy(new char[document.size() + 1]);
  std::memcpy(copy.get(), document.data(), document.size());
  std::vector<BrowserTag> tags;
  LinkReporter context{&tags, copy.get()};
  auto scan = std::make_unique<BrowserScan>();
  beginBrowserScan(scan.get(), copy.get(), options);
  setBrowserScanState(scan.get(), state, lastStartTag);
  BrowserTrace recorded{nullptr, 0, 0};
  std::vector<BrowserTraceEvent> events(trace ? document.size() + 1 : 0);
  if (trace) {
    recorded = BrowserTrace{events.data(), 0, events.size()};
    scan->trace = &recorded;
  }
  scanBrowserWindow(scan.get(), &context, copy.get() + document.size(), true);
  endBrowserScan(scan.get());
  if (trace) {
    trace->clear();
    // A null pointer is recorded as 0, the same as the document's first byte.
    auto offset = [&](const char* p) { return p ? static_cast<size_t>(p - copy.get()) : 0; };
    // The second limit keeps the loop inside events should count ever exceed the capacity.
    for (size_t i = 0; i < recorded.count && i < events.size(); ++i) {
      const BrowserTraceEvent& e = events[i];
      trace->push_back({e.kind, offset(e.start), offset(e.end), offset(e.dataStart), offset(e.dataEnd)});
    }
  }
  return tags;
}

// blockSize has to be at least 1 for a document that is not empty, or read would never reach its
// end. An empty document is still scanned once, as a final window of no bytes.
std::vector<BrowserTag> browserTagsInBlocks(const std::string& document, size_t blockSize, unsigned options) {
  std::vector<BrowserTag> tags;
  std::vector<char> window;
  size_t kept = 0;      // window bytes before the next block
  size_t dropped = 0;   // document bytes before the window's first
  size_t read = 0;
  auto scan = std::make_unique<BrowserScan>();
  // The window lives in a fresh exact-size block each time, as the driver's may move.
  std::unique_ptr<char[]> block(new char[1]);
  beginBrowserScan(scan.get(), block.get(), options);
  for (;;) {
    const size_t more = std::min(blockSize, document.size() - read);
    std::unique_ptr<char[]> grown(new char[kept + more + 1]);
    std::memcpy(grown.get(), block.get(), kept);
    std::memcpy(grown.get() + kept, document.data() + read, more);
    // The scan is told of the move while the old block still exists; the next line frees it.
    moveBrowserScan(scan.get(), block.get(), grown.get());
    block = std::move(grown);
    read += more;
    const bool final = read == document.size();
    // Subtracting dropped makes offsets count from the document's start: with 100 bytes dropped, a
    // tag at window byte 5 is recorded at 105.
    LinkReporter context{&tags, block.get() - dropped};
    const char* const keep = scanBrowserWindow(scan.get(), &context, block.get() + kept + more, final);
    if (final) break;
    // keep is the first byte the scan still needs. With 3 bytes kept, 8 added and keep at byte 9,
    // dropped grows by 9 and 2 bytes carry over.
    const size_t from = static_cast<size_t>(keep - block.get());
    std::unique_ptr<char[]> moved(new char[kept + more - from + 1]);
    std::memcpy(moved.get(), keep, kept + more - from);
    moveBrowserScan(scan.get(), keep, moved.get());
    dropped += from;
    kept = kept + more - from;
    block = std::move(moved);
  }
  endBrowserScan(scan.get());
  return tags;
}
