// qvlinks -b: the HTML Standard's tokenizer, with as much of its tree construction as
// decides the tokenizer's state or which element a tag becomes. It hands reportLinks one
// MarkupTag per start and end tag, with only the attributes wanted, their values decoded.
#pragma once

#include <cstddef>

#include "links/browser/foreign_stack.h"
#include "links/browser_text/encoding.h"
#include "links/markup/markup.h"

// Where the scan stands between two bytes of text: the tokenizer's state there.
enum BrowserTextState : unsigned char {
  DataState,
  RcdataState,
  RawtextState,
  ScriptDataState,
  ScriptEscapedState,
  ScriptEscapedDashState,
  ScriptEscapedDashDashState,
  ScriptDoubleEscapedState,
  ScriptDoubleEscapedDashState,
  ScriptDoubleEscapedDashDashState,
  PlaintextState,
  CommentState,       // inside a comment, looking for its end ("-->", "--!>")
  BogusCommentState,  // inside a bogus comment or a DOCTYPE, looking for ">"
  CdataSectionState,  // inside a CDATA section, looking for "]]>"
};

enum BrowserScanOptions : unsigned {
  EveryAttribute = 1,  // every attribute of a start tag is handed over, not only those wanted
  TokenizerOnly = 2,   // no tree construction: no start tag changes the state (the tokenizer tests)
};

// What the tests see besides tags: the constructs that give no tag, as spans of one whole
// buffer. Only a scan of one window records them.
enum BrowserTraceKind : unsigned char {
  TraceComment,  // data: the comment's text
  TraceDoctype,
  TraceCdata,    // data: the section's text
  TraceNothing,  // bytes that give no token: "</>", or a tag the document's end cut
};

struct BrowserTraceEvent {
  BrowserTraceKind kind;
  const char* start;
  const char* end;
  const char* dataStart;
  const char* dataEnd;
};

struct BrowserTrace {
  BrowserTraceEvent* events;
  size_t count;
  size_t capacity;  // events past it are counted, not kept
};

// One stream's tokenizer. It holds addresses of its own blocks: begun, it stays put.
struct BrowserScan {
  const char* resume;  // where the next window's scan begins
  unsigned options;    // BrowserScanOptions
  BrowserTextState state;
  unsigned char endTagLength;  // the name an appropriate end tag must have, in RCDATA, RAWTEXT and script data
  char endTagName[32];
  ForeignStack foreign;
  // While the document's encoding is tentative (no byte order mark, no transport charset):
  // the first <meta> that names an encoding settles it, and one that names another stops
  // the scan, as a browser reads the document again in it.
  bool watchingEncoding;
  bool encodingChanged;
  Encoding documentEncoding;
  Encoding changedTo;  // once encodingChanged
  BrowserTrace* trace;  // null but in the tests
  TextArena arena;
  AttributeArray attributes;
  MarkupAttribute ownAttributes[16];
  char ownText[512];
};

// `window` is where the document's first byte lies; options are BrowserScanOptions.
void beginBrowserScan(BrowserScan* scan, const char* window, unsigned options);

// The document is read in `encoding`, found by the prescan or by default: a <meta> may
// still change it. The scan then stops past that tag with encodingChanged set.
void watchBrowserEncoding(BrowserScan* scan, Encoding encoding);

// For the tokenizer tests: the state the scan starts in, and the last start tag's name.
void setBrowserScanState(BrowserScan* scan, BrowserTextState state, const char* lastStartTag);

// Scans on from scan->resume up to end; `final` once that is the document's end. Returns the
// first byte the scan may still come back to: the window keeps it and all after it.
const char* scanBrowserWindow(BrowserScan* scan, LinkReporter* reporter, const char* end, bool final);

// The window's bytes from `from` on now lie at `to`.
void moveBrowserScan(BrowserScan* scan, const char* from, const char* to);

void endBrowserScan(BrowserScan* scan);

// One whole document as one window.
void scanBrowserDocument(LinkReporter* reporter, const char* document, size_t length, unsigned options);

// The same for a document whose encoding is tentative: true when a <meta> named another,
// *changedTo, and the scan stopped there.
bool scanBrowserDocumentTentative(LinkReporter* reporter, const char* document, size_t length, Encoding encoding,
                                  Encoding* changedTo);
