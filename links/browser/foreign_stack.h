// The part of tree construction the tokenizer needs: the elements open from the first
// <svg> or <math> on, enough to know when foreign content ends, whether a CDATA section
// may start, and which start tags switch the tokenizer to which text state.
#pragma once

#include <cstddef>

enum ElementSpace : unsigned char { HtmlSpace, SvgSpace, MathSpace };

enum ElementRole : unsigned char {
  HtmlIntegrationPoint = 1,      // svg foreignObject, desc, title; math annotation-xml for HTML
  MathTextIntegrationPoint = 2,  // math mi, mo, mn, ms, mtext
  AnnotationXml = 4,             // math annotation-xml, whatever its encoding
  SpecialForeign = 8,            // foreign elements of the "special" category
};

// An open element, its whole name (lower case) kept in the stack's names.
struct OpenElement {
  size_t nameOffset;
  size_t nameLength;
  ElementSpace space;
  unsigned char roles;  // ElementRole bits
};

// Documents nest without bound: the stack begins in its own room and grows on the heap,
// each element costing its record and its name.
struct ForeignStack {
  size_t depth;
  size_t capacity;
  OpenElement* open;
  char* names;
  size_t namesLength;
  size_t namesCapacity;
  OpenElement ownOpen[16];
  char ownNames[128];
};

// The element i from the bottom's name.
inline const char* openName(const ForeignStack* stack, size_t i) { return stack->names + stack->open[i].nameOffset; }

// What a start tag's attributes tell tree construction.
struct StartTagFacts {
  bool fontBreaksOut;  // a font tag with a color, face or size attribute
  bool htmlEncoding;   // an annotation-xml tag whose encoding is text/html or application/xhtml+xml
  bool selfClosing;
};

// What a start tag does to the tokenizer.
struct StartTagOutcome {
  unsigned char textState;   // a BrowserTextState
  const char* reportedName;  // "img" for an <image> read as HTML, else null: the name as written
};

// Begins an empty stack in its own room: it holds its own addresses, so it stays put.
void resetForeignStack(ForeignStack* stack);
void releaseForeignStack(ForeignStack* stack);

// Whether "<![CDATA[" opens a CDATA section here: the adjusted current node is not HTML.
inline bool inForeignContent(const ForeignStack* stack) {
  return stack->depth > 0 && stack->open[stack->depth - 1].space != HtmlSpace;
}

// True for the most tags of a page: outside foreign content, a start tag whose first letter
// no text state's element, svg, math nor image begins with leaves the tokenizer in data.
inline bool startTagChangesNothing(const ForeignStack* stack, const char* name) {
  if (stack->depth) return false;
  switch (name[0]) {
    case 'i':
    case 'm':
    case 'n':
    case 'p':
    case 's':
    case 't':
    case 'x':
      return false;
    default:
      return true;
  }
}

// Whether a start tag (name lower case, n bytes) is read by HTML's rules where it stands,
// before any breakout.
bool startTagReadAsHtml(const ForeignStack* stack, const char* name, size_t n);

// A start tag (name lower case, n bytes): the elements it opens or closes, and the state after it.
StartTagOutcome applyStartTag(ForeignStack* stack, const char* name, size_t n, const StartTagFacts& facts);

// An end tag: the elements it closes.
void applyEndTag(ForeignStack* stack, const char* name, size_t n);

// True for font's color, face and size, whose presence makes font leave foreign content.
bool isFontBreakoutAttribute(const char* name, size_t n);
