// The tokenizer's pieces, shared by its files and nothing else.
#pragma once

#include "links/browser/browser_runs.h"
#include "links/browser/browser_scan.h"

// Where the text loop goes on after a construct: from `next`, or, when `stop`, nowhere in
// this window: the window keeps `next` and everything after it.
struct ScanStep {
  const char* next;
  bool stop;
};

inline bool isAsciiAlpha(char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }

// A tag from its "<"; nameStart is its name's first byte (an ASCII letter).
ScanStep readTag(BrowserScan* scan, LinkReporter* reporter, const char* lt, const char* nameStart, bool isEndTag,
                 const char* end, bool final);

// Comments: the end of a comment's text from p on: past its ">", with *dataEnd where its
// text ends; or null, with *resumeAt where a later search must begin again.
const char* commentEnd(const char* p, const char* end, const char** dataEnd, const char** resumeAt);

// Where the text of a comment that the document's end cut ends.
const char* commentDataEndAtEof(const char* data, const char* end);

// CDATA sections: past the "]]>" ending the text at p, with *dataEnd at its "]"; or null.
const char* cdataEnd(const char* p, const char* end, const char** dataEnd, const char** resumeAt);

void traceEvent(BrowserScan* scan, BrowserTraceKind kind, const char* start, const char* end, const char* dataStart,
                const char* dataEnd);
