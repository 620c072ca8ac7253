// Tags from their "<" to their ">": tag name, before/after attribute name, attribute name,
// before attribute value, the quoted and unquoted value states and self-closing start tag.
// Names and values stay spans of the window; only a wanted attribute is copied, its name
// lower-cased and its value decoded, and only once the tag is known complete. A tag the
// document's end cuts gives nothing.
#include <cstring>

#include "links/browser/scan_steps.h"
#include "links/browser/wanted_attributes.h"
#include "links/browser_text/attribute_value.h"
#include "links/browser_text/encoding_sniff.h"

namespace {

// Lower case, NUL as U+FFFD: a name as the tag and attribute name states build it.
size_t writeName(const char* p, size_t n, char* out) {
  char* o = out;
  for (size_t i = 0; i < n; ++i) {
    const char c = p[i];
    if (c == '\0') {
      std::memcpy(o, "\xEF\xBF\xBD", 3);
      o += 3;
    } else {
      *o++ = kLowerAscii.of[static_cast<unsigned char>(c)];
    }
  }
  return static_cast<size_t>(o - out);
}

bool isWord(const char* p, size_t n, const char* word) {
  if (std::strlen(word) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (kLowerAscii.of[static_cast<unsigned char>(p[i])] != word[i]) return false;
  return true;
}

// An annotation-xml's encoding, decoded, against the two that make it an HTML integration point.
bool isHtmlEncoding(const char* value, const char* valueEnd) {
  if (!value) return false;
  const size_t n = static_cast<size_t>(valueEnd - value);
  if (n > 256) return false;
  char decoded[attributeValueBound(256)];
  const size_t m = decodeAttributeValue(value, valueEnd, decoded);
  return isWord(decoded, m, "text/html") || isWord(decoded, m, "application/xhtml+xml");
}

ScanStep cutOrDrop(BrowserScan* scan, const char* lt, const char* end, bool final) {
  if (!final) return ScanStep{lt, true};
  traceEvent(scan, TraceNothing, lt, end, nullptr, nullptr);
  return ScanStep{end, false};
}

// A wanted attribute's name is the wanted name itself (knownName), so it is not copied.
void keepAttribute(AttributeArray* array, size_t index, const char* name, const char* nameEnd, const char* value,
                   const char* valueEnd, const char* knownName) {
  reserveAttributes(array, index + 1);
  MarkupAttribute& a = array->records[index];
  a.name = knownName;
  a.rawName = name;
  a.rawNameLength = static_cast<size_t>(nameEnd - name);
  a.rawValue = value;
  a.rawValueLength = value ? valueEnd - value : -1;
}

// The kept attributes' names and values into the arena after the tag's name; under
// EveryAttribute a later attribute of a name already seen is dropped, as the standard drops it.
size_t writeAttributes(BrowserScan* scan, size_t kept, const char* windowEnd) {
  TextArena* const arena = &scan->arena;
  MarkupAttribute* const records = scan->attributes.records;
  size_t count = 0;
  for (size_t i = 0; i < kept; ++i) {
    MarkupAttribute& a = records[count];
    a = records[i];
    if (!a.name) {
      const size_t start = arena->length;
      reserveText(arena, start + 3 * a.rawNameLength + 1);
      const size_t nameLength = writeName(a.rawName, a.rawNameLength, arena->data + start);
      arena->data[start + nameLength] = '\0';
      bool duplicate = false;
      for (size_t j = 0; j < count && !duplicate; ++j)
        duplicate = std::strcmp(arena->data + records[j].nameOffset, arena->data + start) == 0;
      if (duplicate) continue;
      a.nameOffset = start;
      arena->length = start + nameLength + 1;
    }
    const size_t valueStart = arena->length;
    const size_t rawLength = a.rawValueLength > 0 ? static_cast<size_t>(a.rawValueLength) : 0;
    reserveText(arena, valueStart + attributeValueBound(rawLength) + 1);
    size_t valueLength = 0;
    if (rawLength) {
      // Most values hold nothing decoding changes: one wide search and a copy.
      const char* const rawEnd = a.rawValue + rawLength;
      // Every value lies in the window: loads may reach its end.
      if (valueDecodingStopWithin(a.rawValue, rawEnd, windowEnd) == rawEnd) {
        std::memcpy(arena->data + valueStart, a.rawValue, rawLength);
        valueLength = rawLength;
      } else {
        valueLength = decodeAttributeValue(a.rawValue, rawEnd, arena->data + valueStart);
      }
    }
    arena->data[valueStart + valueLength] = '\0';
    a.valueOffset = valueStart;
    arena->length = valueStart + valueLength + 1;
    ++count;
  }
  const bool copiedNames = scan->options & EveryAttribute;
  for (size_t i = 0; i < count; ++i) {
    if (copiedNames) records[i].name = arena->data + records[i].nameOffset;
    records[i].value = arena->data + records[i].valueOffset;
  }
  return count;
}

void setEndTagName(BrowserScan* scan, const char* name, size_t n) {
  scan->endTagLength = static_cast<unsigned char>(n < sizeof scan->endTagName ? n : 0);
  if (scan->endTagLength) std::memcpy(scan->endTagName, name, n);
}

// The tag's name lower-cased into the arena's start, NUL-terminated; its length, and where
// the name ends in the window (end when the window cut it).
struct TagName {
  const char* end;
  size_t length;
};

TagName readTagName(TextArena* arena, const char* nameStart, const char* end) {
  // Most names are a few bytes: one load, their length a bit count (the arena holds more than 16).
  const size_t shortLength = shortTagName(nameStart, end, arena->data);
  if (shortLength != kNoShortName) {
    arena->data[shortLength] = '\0';
    arena->length = shortLength + 1;
    return TagName{nameStart + shortLength, shortLength};
  }
  // Read and lower-cased in one pass while it fits the arena as it is and holds no NUL.
  const char* p = nameStart;
  char* const out = arena->data;
  const size_t room = arena->capacity - 1;
  const char* const stop = static_cast<size_t>(end - p) < room ? end : p + room;
  while (p < stop) {
    const char c = kTokenBytes.nameByte[static_cast<unsigned char>(*p)];
    if (!c) break;
    out[p - nameStart] = c;
    ++p;
  }
  const bool copied = p < stop && *p != '\0';
  if (!copied) p = tagNameEnd(p, end);
  if (p == end) return TagName{end, 0};
  size_t nameLength = static_cast<size_t>(p - nameStart);
  if (!copied) {
    reserveText(arena, 3 * nameLength + 1);
    nameLength = writeName(nameStart, nameLength, arena->data);
  }
  arena->data[nameLength] = '\0';
  arena->length = nameLength + 1;
  return TagName{p, nameLength};
}

// Which of a tag's attributes are kept, and which the tree rules ask about.
struct AttributeWants {
  bool every;                 // EveryAttribute: all of them
  const WantedNames* wanted;  // else those the link table names, or none
  bool isFont;                // a font in foreign content: color, face and size break out of it
  bool isAnnotation;          // an annotation-xml: its encoding may make it an integration point
};

AttributeWants attributeWants(BrowserScan* scan, const char* name, size_t nameLength, bool isEndTag) {
  const bool tree = !(scan->options & TokenizerOnly);
  const bool every = (scan->options & EveryAttribute) && !isEndTag;
  // An <image> read as HTML becomes <img>: the attributes of img are wanted (in svg, where it
  // stays image, no row of the link table names it).
  const bool image =
      tree && !isEndTag && isWord(name, nameLength, "image") && startTagReadAsHtml(&scan->foreign, name, nameLength);
  const WantedNames* const wanted = isEndTag || every ? nullptr
                                    : image           ? wantedNamesFor("img", 3)
                                                      : wantedNamesFor(name, nameLength);
  const bool foreignOpen = tree && !isEndTag && scan->foreign.depth > 0;
  return AttributeWants{every, wanted, foreignOpen && isWord(name, nameLength, "font"),
                        foreignOpen && isWord(name, nameLength, "annotation-xml")};
}

// One attribute as the window holds it; value null when it has none.
struct RawAttribute {
  const char* name;
  const char* nameEnd;
  const char* value;
  const char* valueEnd;
};

enum class AttributeStep { Attribute, TagEnd, Cut };

// From the before attribute name state at *p: the next attribute, the tag's end ("*p" past
// its ">", *selfClosing for "/>"), or the window's end first.
AttributeStep readAttribute(const char** at, const char* end, RawAttribute* out, bool* selfClosing) {
  const char* p = *at;
  for (;;) {
    while (p < end && isTokenSpace(*p)) ++p;
    if (p == end) return AttributeStep::Cut;
    if (*p == '>') {
      *at = p + 1;
      return AttributeStep::TagEnd;
    }
    if (*p != '/') break;
    if (p + 1 == end) return AttributeStep::Cut;
    if (p[1] == '>') {
      *selfClosing = true;
      *at = p + 2;
      return AttributeStep::TagEnd;
    }
    ++p;
  }
  out->name = p;
  p = attributeNameEnd(p + 1, end);
  out->nameEnd = p;
  out->value = out->valueEnd = nullptr;
  while (p < end && isTokenSpace(*p)) ++p;
  if (p == end) return AttributeStep::Cut;
  if (*p == '=') {
    ++p;
    while (p < end && isTokenSpace(*p)) ++p;
    if (p == end) return AttributeStep::Cut;
    const char quote = *p;
    if (quote == '"' || quote == '\'') {
      const char* const q = static_cast<const char*>(std::memchr(p + 1, quote, static_cast<size_t>(end - p - 1)));
      if (!q) return AttributeStep::Cut;
      out->value = p + 1;
      out->valueEnd = q;
      p = q + 1;
    } else if (quote == '>') {
      out->value = out->valueEnd = p;
    } else {
      out->value = p;
      p = unquotedValueEnd(p, end);
      if (p == end) return AttributeStep::Cut;
      out->valueEnd = p;
    }
  }
  *at = p;
  return AttributeStep::Attribute;
}

// What an attribute tells the tree rules about its start tag: a font's breaking names, an
// annotation-xml's first encoding.
void noteTreeFacts(const AttributeWants& wants, const RawAttribute& a, bool* encodingSeen, StartTagFacts* facts) {
  const size_t n = static_cast<size_t>(a.nameEnd - a.name);
  if (wants.isFont && !facts->fontBreaksOut) {
    facts->fontBreaksOut = isWord(a.name, n, "color") || isWord(a.name, n, "face") || isWord(a.name, n, "size");
  }
  if (wants.isAnnotation && !*encodingSeen && isWord(a.name, n, "encoding")) {
    *encodingSeen = true;
    facts->htmlEncoding = isHtmlEncoding(a.value, a.valueEnd);
  }
}

// The attributes from p to the tag's ">": the wanted ones kept as spans (*kept of them),
// the facts noted. Null when the window's end comes first.
const char* readAttributes(BrowserScan* scan, const AttributeWants& wants, const char* p, const char* end,
                           StartTagFacts* facts, size_t* kept) {
  bool encodingSeen = false;
  unsigned seen = 0;
  RawAttribute a;
  for (;;) {
    switch (readAttribute(&p, end, &a, &facts->selfClosing)) {
      case AttributeStep::Cut:
        return nullptr;
      case AttributeStep::TagEnd:
        return p;
      case AttributeStep::Attribute:
        break;
    }
    if (wants.every) {
      keepAttribute(&scan->attributes, (*kept)++, a.name, a.nameEnd, a.value, a.valueEnd, nullptr);
    } else if (wants.wanted) {
      const int i = wantedIndex(wants.wanted, a.name, static_cast<size_t>(a.nameEnd - a.name));
      if (i >= 0 && !((seen >> i) & 1u)) {
        seen |= 1u << i;
        keepAttribute(&scan->attributes, (*kept)++, a.name, a.nameEnd, a.value, a.valueEnd, wants.wanted->names[i]);
      }
    }
    noteTreeFacts(wants, a, &encodingSeen, facts);
  }
}

// The tree rules on the tag whose name the arena holds: the tokenizer's next state, and the
// name reported (a start tag may become another element). True when that name is another.
[[gnu::always_inline]] inline bool applyTreeRules(BrowserScan* scan, bool isEndTag, size_t nameLength, const StartTagFacts& facts) {
  char* const name = scan->arena.data;
  if (scan->options & TokenizerOnly) {
    scan->state = DataState;
    if (!isEndTag) setEndTagName(scan, name, nameLength);
    return false;
  }
  if (isEndTag) {
    if (scan->foreign.depth) applyEndTag(&scan->foreign, name, nameLength);
    scan->state = DataState;
    return false;
  }
  if (startTagChangesNothing(&scan->foreign, name)) {
    scan->state = DataState;
    return false;
  }
  const StartTagOutcome outcome = applyStartTag(&scan->foreign, name, nameLength, facts);
  scan->state = static_cast<BrowserTextState>(outcome.textState);
  if (scan->state == RcdataState || scan->state == RawtextState || scan->state == ScriptDataState)
    setEndTagName(scan, name, nameLength);
  // Never longer than the name it replaces, so it stays at offset 0.
  if (outcome.reportedName) std::memcpy(name, outcome.reportedName, std::strlen(outcome.reportedName) + 1);
  return outcome.reportedName != nullptr;
}

// The encoding a <meta> names, as tree construction reads it: its charset, else the
// charset= of a content whose http-equiv is Content-Type. False when it names none.
bool metaEncoding(const MarkupAttribute* attributes, size_t count, Encoding* encoding) {
  const char* charset = nullptr;
  const char* httpEquiv = nullptr;
  const char* content = nullptr;
  // The first of two attributes of one name is the element's.
  for (size_t i = 0; i < count; ++i) {
    const char* const name = attributes[i].name;
    if (!charset && std::strcmp(name, "charset") == 0) charset = attributes[i].value;
    if (!httpEquiv && std::strcmp(name, "http-equiv") == 0) httpEquiv = attributes[i].value;
    if (!content && std::strcmp(name, "content") == 0) content = attributes[i].value;
  }
  if (charset && encodingForLabel(charset, std::strlen(charset), encoding)) return true;
  return httpEquiv && content && isWord(httpEquiv, std::strlen(httpEquiv), "content-type") &&
         encodingFromMetaContent(content, content + std::strlen(content), encoding);
}

// The HTML Standard's "change the encoding" for a <meta> while the encoding is tentative:
// the first that names one settles it; naming another, it stops the scan.
void noteMetaEncoding(BrowserScan* scan, size_t count) {
  Encoding named;
  if (!metaEncoding(scan->attributes.records, count, &named)) return;
  scan->watchingEncoding = false;
  const Encoding current = scan->documentEncoding;
  if (current == Encoding::Utf16Be || current == Encoding::Utf16Le) return;
  if (named == Encoding::Utf16Be || named == Encoding::Utf16Le) named = Encoding::Utf8;
  if (named == Encoding::XUserDefined) named = Encoding::Windows1252;
  if (named == current) return;
  scan->encodingChanged = true;
  scan->changedTo = named;
}

// row: the name's row in the link table where the wanted names came with it, else null.
[[gnu::always_inline]] inline void reportTag(BrowserScan* scan, LinkReporter* reporter, const char* lt,
                                             const char* gtEnd, bool isEndTag, size_t kept, const char* windowEnd,
                                             const TagNameRow* row) {
  const size_t count = kept ? writeAttributes(scan, kept, windowEnd) : 0;
  MarkupTag tag;
  tag.name = scan->arena.data;
  tag.isEndTag = isEndTag;
  tag.attributeCount = static_cast<ptrdiff_t>(count);
  tag.attributes = scan->attributes.records;
  tag.tagStart = lt;
  tag.tagEnd = gtEnd;
  tag.copies = nullptr;
  tag.row = row;
  reportLinks(&tag, reporter);
  if (scan->watchingEncoding && !isEndTag && !(scan->options & TokenizerOnly) && std::strcmp(tag.name, "meta") == 0)
    noteMetaEncoding(scan, count);
}

}  // namespace

ScanStep readTag(BrowserScan* scan, LinkReporter* reporter, const char* lt, const char* nameStart, bool isEndTag,
                 const char* end, bool final) {
  const TagName name = readTagName(&scan->arena, nameStart, end);
  if (name.end == end) return cutOrDrop(scan, lt, end, final);
  if (*name.end == '>') {
    // The commonest tags, <li>, </a>, </li>: no attribute, so none is looked for and none
    // wanted; the tree rules and the reporter get what the reading below would give them.
    applyTreeRules(scan, isEndTag, name.length, StartTagFacts{false, false, false});
    reportTag(scan, reporter, lt, name.end + 1, isEndTag, 0, end, nullptr);
    return ScanStep{name.end + 1, scan->encodingChanged};
  }
  const AttributeWants wants = attributeWants(scan, scan->arena.data, name.length, isEndTag);
  StartTagFacts facts{false, false, false};
  size_t kept = 0;
  const char* const gtEnd = readAttributes(scan, wants, name.end, end, &facts, &kept);
  if (!gtEnd) return cutOrDrop(scan, lt, end, final);
  const bool renamed = applyTreeRules(scan, isEndTag, name.length, facts);
  // The wanted names' row is the reported name's unless the tree rules gave it another.
  const TagNameRow* const row = wants.wanted && !renamed ? wants.wanted->row : nullptr;
  reportTag(scan, reporter, lt, gtEnd, isEndTag, kept, end, row);
  // A meta that changed the encoding ends this reading: the window keeps what follows it.
  return ScanStep{gtEnd, scan->encodingChanged};
}
