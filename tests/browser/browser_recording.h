// The browser tokenizer run with the recording handler of this binary.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "links/browser/browser_scan.h"

// One tag as reportLinks received it.
struct BrowserTag {
  std::string name;
  bool isEndTag;
  std::vector<std::pair<std::string, std::string>> attributes;  // name, value
  size_t start;  // offsets of the "<" and past the ">"
  size_t end;

  bool operator==(const BrowserTag& o) const {
    return name == o.name && isEndTag == o.isEndTag && attributes == o.attributes && start == o.start && end == o.end;
  }
};

std::string describe(const BrowserTag& tag);
std::string describe(const std::vector<BrowserTag>& tags);

// A trace event as offsets into the document.
struct TraceSpan {
  BrowserTraceKind kind;
  size_t start, end, dataStart, dataEnd;
};

// A whole document as one window; the scan starts in `state` with `lastStartTag` (or none),
// and when trace is given its events are recorded there.
std::vector<BrowserTag> browserTags(const std::string& document, unsigned options, BrowserTextState state = DataState,
                                    const char* lastStartTag = nullptr, std::vector<TraceSpan>* trace = nullptr);

// The same document as a stream whose window grows by blockSize bytes at a time, keeping only
// what the scan asks for.
std::vector<BrowserTag> browserTagsInBlocks(const std::string& document, size_t blockSize, unsigned options = 0);
