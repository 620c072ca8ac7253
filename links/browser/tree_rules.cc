// Tree construction reduced to what the tokenizer needs. The rules kept, in the words the
// tests use:
//   text states:  title, textarea -> RCDATA; style, xmp, iframe, noembed, noframes -> RAWTEXT;
//                 script -> script data; plaintext -> PLAINTEXT; noscript is markup (no scripting).
//   HTML content: no element open from <svg> or <math> on, or the current one is HTML, or it
//                 is an HTML integration point and the token a start tag, or a MathML text
//                 integration point and the start tag not mglyph or malignmark, or
//                 annotation-xml and the start tag svg. There <svg> and <math> open foreign
//                 content and <image> is <img>.
//   foreign content: a start tag opens an element of the current one's namespace, unless it
//                 breaks out (the breakout tags; font with color, face or size): then elements
//                 close until the current one is HTML or an integration point, and the tag is
//                 read as HTML. An end tag closes up to the nearest open element of its name
//                 (any case), "br" and "p" break out; one that meets an HTML element on the way
//                 is read as HTML.
//   HTML inside foreign content: elements other than void ones are pushed; an end tag closes
//                 up to its element, unless a special element or a scope boundary comes first.
// Left out: what happens outside foreign content (implied end tags, the adoption agency,
// foster parenting, frameset, select and form rules); an end tag in foreign content that
// only an element opened before the <svg> or <math> would match is ignored.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "links/browser/browser_scan.h"
#include "links/browser/foreign_stack.h"
#include "links/common/out_of_memory.h"

namespace {

bool is(const char* name, size_t n, const char* word) {
  return std::strlen(word) == n && std::memcmp(name, word, n) == 0;
}

bool isOneOf(const char* name, size_t n, const char* const* words) {
  for (; *words; ++words)
    if (is(name, n, *words)) return true;
  return false;
}

const char* const kBreakoutTags[] = {
    "b",       "big",  "blockquote", "body",  "br", "center", "code", "dd",   "div",  "dl",    "dt",   "em",
    "embed",   "h1",   "h2",         "h3",    "h4", "h5",     "h6",   "head", "hr",   "i",     "img",  "li",
    "listing", "menu", "meta",       "nobr",  "ol", "p",      "pre",  "ruby", "s",    "small", "span", "strong",
    "strike",  "sub",  "sup",        "table", "tt", "u",      "ul",   "var",  nullptr};

// Elements that open nothing: void, or merged into one already open.
const char* const kNotPushed[] = {"area",  "base", "basefont", "bgsound", "br",   "col",      "embed", "frame",
                                  "hr",    "img",  "input",    "keygen",  "link", "meta",     "param", "source",
                                  "track", "wbr",  "html",     "body",    "head", "frameset", nullptr};

// HTML's special elements, where an end tag of another name stops.
const char* const kSpecialHtml[] = {
    "address",  "applet",   "area",     "article", "aside",   "base",     "basefont",   "bgsound", "blockquote",
    "body",     "br",       "button",   "caption", "center",  "col",      "colgroup",   "dd",      "details",
    "dir",      "div",      "dl",       "dt",      "embed",   "fieldset", "figcaption", "figure",  "footer",
    "form",     "frame",    "frameset", "h1",      "h2",      "h3",       "h4",         "h5",      "h6",
    "head",     "header",   "hgroup",   "hr",      "html",    "iframe",   "img",        "input",   "keygen",
    "li",       "link",     "listing",  "main",    "marquee", "menu",     "meta",       "nav",     "noembed",
    "noframes", "noscript", "object",   "ol",      "p",       "param",    "plaintext",  "pre",     "script",
    "search",   "section",  "select",   "source",  "style",   "summary",  "table",      "tbody",   "td",
    "template", "textarea", "tfoot",    "th",      "thead",   "title",    "tr",         "track",   "ul",
    "wbr",      "xmp",      nullptr};

bool sameName(const ForeignStack* stack, size_t i, const char* name, size_t n) {
  return stack->open[i].nameLength == n && std::memcmp(openName(stack, i), name, n) == 0;
}

// Room for one more element and n more bytes of names, grown by doubling.
void reserve(ForeignStack* stack, size_t n) {
  if (stack->depth == stack->capacity) {
    if (stack->capacity > SIZE_MAX / 2 / sizeof(OpenElement)) exitOutOfMemory();
    const size_t capacity = 2 * stack->capacity;
    const bool own = stack->open == stack->ownOpen;
    void* const grown =
        own ? std::malloc(capacity * sizeof(OpenElement)) : std::realloc(stack->open, capacity * sizeof(OpenElement));
    if (!grown) exitOutOfMemory();
    if (own) std::memcpy(grown, stack->ownOpen, sizeof stack->ownOpen);
    stack->open = static_cast<OpenElement*>(grown);
    stack->capacity = capacity;
  }
  if (n > stack->namesCapacity - stack->namesLength) {
    if (n > SIZE_MAX / 4 || stack->namesCapacity > SIZE_MAX / 4) exitOutOfMemory();
    size_t capacity = 2 * stack->namesCapacity;
    while (capacity - stack->namesLength < n) capacity *= 2;
    const bool own = stack->names == stack->ownNames;
    void* const grown = own ? std::malloc(capacity) : std::realloc(stack->names, capacity);
    if (!grown) exitOutOfMemory();
    if (own) std::memcpy(grown, stack->ownNames, stack->namesLength);
    stack->names = static_cast<char*>(grown);
    stack->namesCapacity = capacity;
  }
}

void push(ForeignStack* stack, ElementSpace space, unsigned char roles, const char* name, size_t n) {
  reserve(stack, n);
  OpenElement& e = stack->open[stack->depth++];
  e.space = space;
  e.roles = roles;
  e.nameOffset = stack->namesLength;
  e.nameLength = n;
  std::memcpy(stack->names + stack->namesLength, name, n);
  stack->namesLength += n;
}

// Closes elements down to `depth` open ones.
void closeTo(ForeignStack* stack, size_t depth) {
  if (depth < stack->depth) stack->namesLength = stack->open[depth].nameOffset;
  stack->depth = depth;
}

unsigned char foreignRoles(ElementSpace space, const char* name, size_t n, bool htmlEncoding) {
  if (space == SvgSpace) {
    if (is(name, n, "foreignobject") || is(name, n, "desc") || is(name, n, "title"))
      return HtmlIntegrationPoint | SpecialForeign;
    return 0;
  }
  if (is(name, n, "mi") || is(name, n, "mo") || is(name, n, "mn") || is(name, n, "ms") || is(name, n, "mtext"))
    return MathTextIntegrationPoint | SpecialForeign;
  if (is(name, n, "annotation-xml"))
    return static_cast<unsigned char>(AnnotationXml | SpecialForeign | (htmlEncoding ? HtmlIntegrationPoint : 0));
  return 0;
}

bool isHtmlOrIntegrationPoint(const OpenElement& e) {
  return e.space == HtmlSpace || (e.roles & (HtmlIntegrationPoint | MathTextIntegrationPoint)) != 0;
}

// Pops until the current element is HTML or an integration point, or none is left.
void breakOut(ForeignStack* stack) {
  size_t depth = stack->depth;
  while (depth > 0 && !isHtmlOrIntegrationPoint(stack->open[depth - 1])) --depth;
  closeTo(stack, depth);
}

// Which state a start tag read as HTML leaves the tokenizer in.
unsigned char htmlTextState(const char* name, size_t n) {
  switch (n) {
    case 3:
      if (is(name, n, "xmp")) return RawtextState;
      break;
    case 5:
      if (is(name, n, "title")) return RcdataState;
      if (is(name, n, "style")) return RawtextState;
      break;
    case 6:
      if (is(name, n, "script")) return ScriptDataState;
      if (is(name, n, "iframe")) return RawtextState;
      break;
    case 7:
      if (is(name, n, "noembed")) return RawtextState;
      break;
    case 8:
      if (is(name, n, "textarea")) return RcdataState;
      if (is(name, n, "noframes")) return RawtextState;
      break;
    case 9:
      if (is(name, n, "plaintext")) return PlaintextState;
      break;
  }
  return DataState;
}

StartTagOutcome htmlStartTag(ForeignStack* stack, const char* name, size_t n, const StartTagFacts& facts) {
  if (n == 5 && std::memcmp(name, "image", 5) == 0) return {DataState, "img"};
  if ((n == 3 && std::memcmp(name, "svg", 3) == 0) || (n == 4 && std::memcmp(name, "math", 4) == 0)) {
    if (!facts.selfClosing) push(stack, name[0] == 's' ? SvgSpace : MathSpace, 0, name, n);
    return {DataState, nullptr};
  }
  if (stack->depth > 0 && !isOneOf(name, n, kNotPushed)) push(stack, HtmlSpace, 0, name, n);
  return {htmlTextState(name, n), nullptr};
}

// An end tag read as HTML while foreign content is open beneath.
void htmlEndTag(ForeignStack* stack, const char* name, size_t n) {
  const bool special = isOneOf(name, n, kSpecialHtml);
  for (size_t i = stack->depth; i-- > 0;) {
    const OpenElement& e = stack->open[i];
    if (e.space == HtmlSpace && sameName(stack, i, name, n)) {
      closeTo(stack, i);
      return;
    }
    if (e.space != HtmlSpace) {
      if (e.roles & SpecialForeign) return;
      continue;
    }
    if (!special && isOneOf(openName(stack, i), e.nameLength, kSpecialHtml)) return;
  }
}

}  // namespace

void resetForeignStack(ForeignStack* stack) {
  stack->depth = 0;
  stack->capacity = sizeof stack->ownOpen / sizeof stack->ownOpen[0];
  stack->open = stack->ownOpen;
  stack->names = stack->ownNames;
  stack->namesLength = 0;
  stack->namesCapacity = sizeof stack->ownNames;
}

void releaseForeignStack(ForeignStack* stack) {
  if (stack->open != stack->ownOpen) std::free(stack->open);
  if (stack->names != stack->ownNames) std::free(stack->names);
  resetForeignStack(stack);
}

bool isFontBreakoutAttribute(const char* name, size_t n) {
  return is(name, n, "color") || is(name, n, "face") || is(name, n, "size");
}

bool startTagReadAsHtml(const ForeignStack* stack, const char* name, size_t n) {
  if (stack->depth == 0) return true;
  const OpenElement& top = stack->open[stack->depth - 1];
  return top.space == HtmlSpace || (top.roles & HtmlIntegrationPoint) ||
         ((top.roles & MathTextIntegrationPoint) && !is(name, n, "mglyph") && !is(name, n, "malignmark")) ||
         ((top.roles & AnnotationXml) && is(name, n, "svg"));
}

StartTagOutcome applyStartTag(ForeignStack* stack, const char* name, size_t n, const StartTagFacts& facts) {
  if (startTagReadAsHtml(stack, name, n)) return htmlStartTag(stack, name, n, facts);
  const OpenElement& top = stack->open[stack->depth - 1];
  if (isOneOf(name, n, kBreakoutTags) || (facts.fontBreaksOut && is(name, n, "font"))) {
    breakOut(stack);
    return htmlStartTag(stack, name, n, facts);
  }
  const ElementSpace space = top.space;
  if (!facts.selfClosing) push(stack, space, foreignRoles(space, name, n, facts.htmlEncoding), name, n);
  return {DataState, nullptr};
}

void applyEndTag(ForeignStack* stack, const char* name, size_t n) {
  if (stack->depth == 0) return;
  if (stack->open[stack->depth - 1].space == HtmlSpace) {
    htmlEndTag(stack, name, n);
    return;
  }
  if (is(name, n, "br") || is(name, n, "p")) {
    breakOut(stack);
    if (stack->depth > 0) htmlEndTag(stack, name, n);
    return;
  }
  for (size_t i = stack->depth; i-- > 0;) {
    const OpenElement& e = stack->open[i];
    if (e.space == HtmlSpace) {
      htmlEndTag(stack, name, n);
      return;
    }
    if (sameName(stack, i, name, n)) {
      closeTo(stack, i);
      return;
    }
  }
}
