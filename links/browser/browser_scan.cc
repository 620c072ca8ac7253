// The tokenizer's text states and the constructs a "<" opens. States, in the words the
// tests use ("text" is what gives no tag):
//   data:            "<" -> tag open; anything else text (NUL bytes too).
//   tag open:        letter -> tag name; "/" -> end tag open; "!" -> markup declaration open;
//                    "?" -> bogus comment (the "?" its first byte); else "<" is text.
//   end tag open:    letter -> tag name; ">" -> nothing; else bogus comment; at the end "</" is text.
//   markup declaration open: "--" -> comment; "DOCTYPE" in any case -> DOCTYPE (to its ">");
//                    "[CDATA[" -> CDATA section in foreign content, else bogus comment.
//   comment:         "<!-->" and "<!--->" are empty; else to "--" then ">" or "!>" (comment_ends.cc).
//   bogus comment, DOCTYPE: to the first ">".   CDATA section: to "]]>".
//   RCDATA, RAWTEXT: "</" and the appropriate end tag (the last start tag's name, letters in
//                    any case, then white space, "/" or ">") -> its tag; all else text.
//   script data:     the same, and "<!--" -> escaped dash dash.
//   script escaped:  "-" -> escaped dash; "<" -> escaped less-than.   escaped dash: "-" ->
//                    escaped dash dash; "<" -> escaped less-than; else escaped. escaped dash
//                    dash: "-" stays; "<" -> escaped less-than; ">" -> script data; else escaped.
//   escaped less-than: "/" and the appropriate end tag -> its tag; letters spelling "script"
//                    then white space, "/" or ">" -> double escaped; else escaped.
//   double escaped:  "-", "--" and ">" as in escaped; "</script" then white space, "/" or ">"
//                    -> escaped; else double escaped.
//   PLAINTEXT:       text to the end.
// A construct the window cut is read again from its "<" once more has come, except that
// comments, bogus comments and CDATA sections are followed across windows by their state.
#include <cstring>

#include "links/browser/scan_steps.h"

namespace {

enum Prefix { NoPrefix, WholePrefix, CutPrefix };

// Whether [p, end) begins with the n bytes of word (letters in any case when caseless), or
// ends while it still might.
Prefix prefixAt(const char* p, const char* end, const char* word, size_t n, bool caseless) {
  const size_t have = static_cast<size_t>(end - p) < n ? static_cast<size_t>(end - p) : n;
  for (size_t i = 0; i < have; ++i) {
    const char c = caseless ? static_cast<char>(p[i] | 0x20) : p[i];
    if (c != word[i]) return NoPrefix;
  }
  return have == n ? WholePrefix : CutPrefix;
}

bool endsEndTagName(char c) { return isTokenSpace(c) || c == '/' || c == '>'; }

// After "</": the appropriate end tag's name and a byte that ends it.
Prefix appropriateEndTag(const BrowserScan* scan, const char* p, const char* end) {
  const size_t n = scan->endTagLength;
  if (n == 0) return NoPrefix;
  for (size_t i = 0; i <= n; ++i) {
    if (p + i == end) return CutPrefix;
    if (i == n) return endsEndTagName(p[i]) ? WholePrefix : NoPrefix;
    if (!isAsciiAlpha(p[i]) || static_cast<char>(p[i] | 0x20) != scan->endTagName[i]) return NoPrefix;
  }
  return NoPrefix;
}

// The ASCII letters from p on spell "script", and the byte after them ends a name; or the
// end came first.
Prefix scriptWordAt(const char* p, const char* end, const char** after) {
  const char* r = p;
  while (r < end && isAsciiAlpha(*r)) ++r;
  *after = r;
  if (r == end) return CutPrefix;
  if (r - p == 6 && prefixAt(p, r, "script", 6, true) == WholePrefix && endsEndTagName(*r)) return WholePrefix;
  return NoPrefix;
}

ScanStep stopAt(const char* p) { return ScanStep{p, true}; }
ScanStep goOn(const char* p) { return ScanStep{p, false}; }

// From a bogus comment's or DOCTYPE's first byte of text.
ScanStep toGreaterThan(BrowserScan* scan, BrowserTraceKind kind, const char* lt, const char* data, const char* end,
                       bool final) {
  const char* const gt = static_cast<const char*>(std::memchr(data, '>', static_cast<size_t>(end - data)));
  if (gt) {
    traceEvent(scan, kind, lt, gt + 1, data, gt);
    return goOn(gt + 1);
  }
  if (final) {
    traceEvent(scan, kind, lt, end, data, end);
  } else {
    scan->state = BogusCommentState;
  }
  return goOn(end);
}

// From the text after "<!--".
ScanStep openComment(BrowserScan* scan, const char* lt, const char* data, const char* end, bool final) {
  if (data == end || (data[0] == '-' && data + 1 == end)) {
    if (!final) return stopAt(lt);
    traceEvent(scan, TraceComment, lt, end, data, data);
    return goOn(end);
  }
  if (data[0] == '>') {
    traceEvent(scan, TraceComment, lt, data + 1, data, data);
    return goOn(data + 1);
  }
  if (data[0] == '-' && data[1] == '>') {
    traceEvent(scan, TraceComment, lt, data + 2, data, data);
    return goOn(data + 2);
  }
  const char* dataEnd = nullptr;
  const char* resumeAt = nullptr;
  const char* const next = commentEnd(data, end, &dataEnd, &resumeAt);
  if (next) {
    traceEvent(scan, TraceComment, lt, next, data, dataEnd);
    return goOn(next);
  }
  if (final) {
    traceEvent(scan, TraceComment, lt, end, data, commentDataEndAtEof(data, end));
    return goOn(end);
  }
  scan->state = CommentState;
  return stopAt(resumeAt);
}

ScanStep openCdata(BrowserScan* scan, const char* lt, const char* data, const char* end, bool final) {
  const char* dataEnd = nullptr;
  const char* resumeAt = nullptr;
  const char* const next = cdataEnd(data, end, &dataEnd, &resumeAt);
  if (next) {
    traceEvent(scan, TraceCdata, lt, next, data, dataEnd);
    return goOn(next);
  }
  if (final) {
    traceEvent(scan, TraceCdata, lt, end, data, end);
    return goOn(end);
  }
  scan->state = CdataSectionState;
  return stopAt(resumeAt);
}

// From "<!".
ScanStep markupDeclaration(BrowserScan* scan, const char* lt, const char* end, bool final) {
  const char* const q = lt + 2;
  const Prefix comment = prefixAt(q, end, "--", 2, false);
  const Prefix doctype = prefixAt(q, end, "doctype", 7, true);
  const Prefix cdata = inForeignContent(&scan->foreign) ? prefixAt(q, end, "[CDATA[", 7, false) : NoPrefix;
  if (!final && (comment == CutPrefix || doctype == CutPrefix || cdata == CutPrefix)) return stopAt(lt);
  if (comment == WholePrefix) return openComment(scan, lt, q + 2, end, final);
  if (doctype == WholePrefix) return toGreaterThan(scan, TraceDoctype, lt, q + 7, end, final);
  if (cdata == WholePrefix) return openCdata(scan, lt, q + 7, end, final);
  return toGreaterThan(scan, TraceComment, lt, q, end, final);
}

// From a "<" in the data state.
ScanStep tagOpen(BrowserScan* scan, LinkReporter* reporter, const char* lt, const char* end, bool final) {
  const char* const q = lt + 1;
  if (q == end) return final ? goOn(end) : stopAt(lt);
  const char c = *q;
  // Start and end tags alternate on a page, as no branch predicts: "/" is a step of the name.
  const bool slash = c == '/';
  const char* const name = q + slash;
  if (name < end && isAsciiAlpha(*name)) return readTag(scan, reporter, lt, name, slash, end, final);
  if (c == '/') {
    if (q + 1 == end) return final ? goOn(end) : stopAt(lt);
    const char d = q[1];
    if (d == '>') {
      traceEvent(scan, TraceNothing, lt, q + 2, nullptr, nullptr);
      return goOn(q + 2);
    }
    return toGreaterThan(scan, TraceComment, lt, q + 1, end, final);
  }
  if (c == '!') return markupDeclaration(scan, lt, end, final);
  if (c == '?') return toGreaterThan(scan, TraceComment, lt, q, end, final);
  return goOn(q);
}

// From a "<" in RCDATA, RAWTEXT or script data, escaped or not, where "</" may end the text.
// Anything else is left to the caller: `*handled` false.
ScanStep endTagInText(BrowserScan* scan, LinkReporter* reporter, const char* lt, const char* end, bool final,
                      bool* handled) {
  *handled = true;
  if (lt + 1 == end) return final ? goOn(end) : stopAt(lt);
  if (lt[1] != '/') {
    *handled = false;
    return goOn(lt + 1);
  }
  const Prefix tag = appropriateEndTag(scan, lt + 2, end);
  if (tag == CutPrefix && !final) return stopAt(lt);
  if (tag == WholePrefix) return readTag(scan, reporter, lt, lt + 2, true, end, final);
  return goOn(lt + 2);
}

const char* findByte(const char* p, const char* end, char c) {
  return static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)));
}

// Data: text to the next "<", which may open a tag or a markup declaration.
ScanStep dataText(BrowserScan* scan, LinkReporter* reporter, const char* p, const char* end, bool final) {
  const char* const lt = findByte(p, end, '<');
  if (!lt) return goOn(end);
  return tagOpen(scan, reporter, lt, end, final);
}

// RCDATA and RAWTEXT: text to the next "<", which only the appropriate end tag ends.
ScanStep rawText(BrowserScan* scan, LinkReporter* reporter, const char* p, const char* end, bool final) {
  const char* const lt = findByte(p, end, '<');
  if (!lt) return goOn(end);
  bool handled = false;
  return endTagInText(scan, reporter, lt, end, final, &handled);
}

// Script data: as RAWTEXT, and "<!--" escapes the text; each byte of it may be cut off.
ScanStep scriptData(BrowserScan* scan, LinkReporter* reporter, const char* p, const char* end, bool final) {
  const char* const lt = findByte(p, end, '<');
  if (!lt) return goOn(end);
  bool handled = false;
  const ScanStep step = endTagInText(scan, reporter, lt, end, final, &handled);
  if (handled || lt[1] != '!') return step;
  if (lt + 2 == end || (lt[2] == '-' && lt + 3 == end)) return final ? goOn(end) : stopAt(lt);
  if (lt[2] != '-') return goOn(lt + 2);
  if (lt[3] != '-') return goOn(lt + 3);
  scan->state = ScriptEscapedDashDashState;
  return goOn(lt + 4);
}

// After "<" or "</" in escaped script text, at the letters that may spell "script": they
// switch the text to `next` when a byte that ends a name follows them.
ScanStep scriptWordSwitch(BrowserScan* scan, const char* lt, const char* letters, const char* end, bool final,
                          BrowserTextState next) {
  const char* after = nullptr;
  const Prefix word = scriptWordAt(letters, end, &after);
  if (word == CutPrefix) return final ? goOn(end) : stopAt(lt);
  if (word == NoPrefix) return goOn(after);
  scan->state = next;
  return goOn(after + 1);
}

// Escaped: "</" may end the script, "<script" double-escapes it.
ScanStep escapedLessThan(BrowserScan* scan, LinkReporter* reporter, const char* lt, const char* end, bool final) {
  bool handled = false;
  const ScanStep step = endTagInText(scan, reporter, lt, end, final, &handled);
  if (handled || !isAsciiAlpha(lt[1])) return step;
  return scriptWordSwitch(scan, lt, lt + 1, end, final, ScriptDoubleEscapedState);
}

// Double escaped: only "</script" matters, and it leads back to escaped.
ScanStep doubleEscapedLessThan(BrowserScan* scan, const char* lt, const char* end, bool final) {
  if (lt + 1 == end) return final ? goOn(end) : stopAt(lt);
  if (lt[1] != '/') return goOn(lt + 1);
  return scriptWordSwitch(scan, lt, lt + 2, end, final, ScriptEscapedState);
}

// The escaped and double-escaped script states share one shape, three states each (no
// dash, one, two): a run to "-" or "<", the dashes counted, "-->" back to script data;
// only what a "<" begins differs.
ScanStep escapedScript(BrowserScan* scan, LinkReporter* reporter, const char* p, const char* end, bool final) {
  const bool doubled = scan->state >= ScriptDoubleEscapedState;
  const int base = doubled ? ScriptDoubleEscapedState : ScriptEscapedState;
  const int dashes = scan->state - base;
  const char* q = p;
  if (dashes == 0) {
    q = escapedScriptStop(p, end);
    if (q == end) return goOn(end);
  }
  const char c = *q;
  if (c == '-') {
    scan->state = static_cast<BrowserTextState>(base + (dashes == 0 ? 1 : 2));
    return goOn(q + 1);
  }
  if (c == '>' && dashes == 2) {
    scan->state = ScriptDataState;
    return goOn(q + 1);
  }
  scan->state = static_cast<BrowserTextState>(base);
  if (c != '<') return goOn(q + 1);
  return doubled ? doubleEscapedLessThan(scan, q, end, final) : escapedLessThan(scan, reporter, q, end, final);
}

// A comment the last window cut, from where its search begins again.
ScanStep commentGoesOn(BrowserScan* scan, const char* p, const char* end, bool final) {
  const char* dataEnd = nullptr;
  const char* resumeAt = nullptr;
  const char* const next = commentEnd(p, end, &dataEnd, &resumeAt);
  if (next) {
    traceEvent(scan, TraceComment, p, next, p, dataEnd);
    scan->state = DataState;
    return goOn(next);
  }
  if (final) traceEvent(scan, TraceComment, p, end, p, commentDataEndAtEof(p, end));
  return final ? goOn(end) : stopAt(resumeAt);
}

ScanStep bogusCommentGoesOn(BrowserScan* scan, const char* p, const char* end, bool final) {
  const char* const gt = findByte(p, end, '>');
  if (gt) scan->state = DataState;
  if (gt || final) traceEvent(scan, TraceComment, p, gt ? gt + 1 : end, p, gt ? gt : end);
  return goOn(gt ? gt + 1 : end);
}

ScanStep cdataGoesOn(BrowserScan* scan, const char* p, const char* end, bool final) {
  const char* dataEnd = nullptr;
  const char* resumeAt = nullptr;
  const char* const next = cdataEnd(p, end, &dataEnd, &resumeAt);
  if (next) {
    traceEvent(scan, TraceCdata, p, next, p, dataEnd);
    scan->state = DataState;
    return goOn(next);
  }
  if (final) traceEvent(scan, TraceCdata, p, end, p, end);
  return final ? goOn(end) : stopAt(resumeAt);
}

// One step of the text loop in the state the scan stands in.
ScanStep stepInState(BrowserScan* scan, LinkReporter* reporter, const char* p, const char* end, bool final) {
  switch (scan->state) {
    case DataState:
      return dataText(scan, reporter, p, end, final);
    case RcdataState:
    case RawtextState:
      return rawText(scan, reporter, p, end, final);
    case ScriptDataState:
      return scriptData(scan, reporter, p, end, final);
    case ScriptEscapedState:
    case ScriptEscapedDashState:
    case ScriptEscapedDashDashState:
    case ScriptDoubleEscapedState:
    case ScriptDoubleEscapedDashState:
    case ScriptDoubleEscapedDashDashState:
      return escapedScript(scan, reporter, p, end, final);
    case PlaintextState:
      return goOn(end);
    case CommentState:
      return commentGoesOn(scan, p, end, final);
    case BogusCommentState:
      return bogusCommentGoesOn(scan, p, end, final);
    case CdataSectionState:
      return cdataGoesOn(scan, p, end, final);
  }
  return goOn(end);
}

}  // namespace

void traceEvent(BrowserScan* scan, BrowserTraceKind kind, const char* start, const char* end, const char* dataStart,
                const char* dataEnd) {
  BrowserTrace* const trace = scan->trace;
  if (!trace) return;
  if (trace->count < trace->capacity) trace->events[trace->count] = {kind, start, end, dataStart, dataEnd};
  ++trace->count;
}

void beginBrowserScan(BrowserScan* scan, const char* window, unsigned options) {
  scan->resume = window;
  scan->options = options;
  scan->state = DataState;
  scan->endTagLength = 0;
  scan->trace = nullptr;
  scan->watchingEncoding = false;
  scan->encodingChanged = false;
  scan->documentEncoding = Encoding::Utf8;
  scan->changedTo = Encoding::Utf8;
  resetForeignStack(&scan->foreign);
  initTextArena(&scan->arena, scan->ownText, sizeof scan->ownText);
  initAttributeArray(&scan->attributes, scan->ownAttributes,
                     sizeof scan->ownAttributes / sizeof scan->ownAttributes[0]);
}

void watchBrowserEncoding(BrowserScan* scan, Encoding encoding) {
  scan->watchingEncoding = true;
  scan->documentEncoding = encoding;
}

void setBrowserScanState(BrowserScan* scan, BrowserTextState state, const char* lastStartTag) {
  scan->state = state;
  const size_t n = lastStartTag ? std::strlen(lastStartTag) : 0;
  scan->endTagLength = static_cast<unsigned char>(n < sizeof scan->endTagName ? n : 0);
  if (scan->endTagLength) std::memcpy(scan->endTagName, lastStartTag, n);
}

void moveBrowserScan(BrowserScan* scan, const char* from, const char* to) { scan->resume = to + (scan->resume - from); }

void endBrowserScan(BrowserScan* scan) {
  releaseForeignStack(&scan->foreign);
  releaseTextArena(&scan->arena);
  releaseAttributeArray(&scan->attributes);
}

const char* scanBrowserWindow(BrowserScan* scan, LinkReporter* reporter, const char* end, bool final) {
  const char* p = scan->resume;
  while (p < end) {
    const ScanStep step = stepInState(scan, reporter, p, end, final);
    if (step.stop) {
      scan->resume = step.next;
      return step.next;
    }
    p = step.next;
  }
  scan->resume = end;
  return end;
}

void scanBrowserDocument(LinkReporter* reporter, const char* document, size_t length, unsigned options) {
  BrowserScan scan;
  beginBrowserScan(&scan, document, options);
  scanBrowserWindow(&scan, reporter, document + length, true);
  endBrowserScan(&scan);
}

bool scanBrowserDocumentTentative(LinkReporter* reporter, const char* document, size_t length, Encoding encoding,
                                  Encoding* changedTo) {
  BrowserScan scan;
  beginBrowserScan(&scan, document, 0);
  watchBrowserEncoding(&scan, encoding);
  scanBrowserWindow(&scan, reporter, document + length, true);
  const bool changed = scan.encodingChanged;
  *changedTo = scan.changedTo;
  endBrowserScan(&scan);
  return changed;
}
