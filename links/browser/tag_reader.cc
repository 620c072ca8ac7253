// Tags from their "<" to their ">": tag name, before/after attribute name, attribute name,
// before attribute value, the quoted and unquoted value states and self-closing start tag.
// Names and values stay spans of the window; only a wanted attribute is copied, its name
// lower-cased and its value decoded, and only once the tag is known complete. A tag the
// document's end cuts gives nothing.
#include <cstring>

#include "links/browser/scan_steps.h"
#include "links/browser/wanted_attributes.h"
#include "links/browser_text/attribute_value.h"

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
size_t writeAttributes(BrowserScan* scan, size_t kept) {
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
      if (valueDecodingStop(a.rawValue, rawEnd) == rawEnd) {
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

}  // namespace

ScanStep readTag(BrowserScan* scan, LinkReporter* reporter, const char* lt, const char* nameStart, bool isEndTag,
                 const char* end, bool final) {
  // The name read and lower-cased in one pass while it fits the arena as it is and holds no NUL.
  TextArena* const arena = &scan->arena;
  const char* p = nameStart;
  bool copied = false;
  {
    char* const out = arena->data;
    const size_t room = arena->capacity - 1;
    const char* const stop = static_cast<size_t>(end - p) < room ? end : p + room;
    while (p < stop) {
      const char c = kTokenBytes.nameByte[static_cast<unsigned char>(*p)];
      if (!c) break;
      out[p - nameStart] = c;
      ++p;
    }
    copied = p < stop && *p != '\0';
    if (!copied) p = tagNameEnd(p, end);
  }
  if (p == end) return cutOrDrop(scan, lt, end, final);
  const size_t rawNameLength = static_cast<size_t>(p - nameStart);
  size_t nameLength = rawNameLength;
  if (!copied) {
    reserveText(arena, 3 * rawNameLength + 1);
    nameLength = writeName(nameStart, rawNameLength, arena->data);
  }
  arena->data[nameLength] = '\0';
  arena->length = nameLength + 1;

  const bool tree = !(scan->options & TokenizerOnly);
  const bool every = (scan->options & EveryAttribute) && !isEndTag;
  // An <image> read as HTML becomes <img>: the attributes of img are wanted (in svg, where it
  // stays image, no row of the link table names it).
  const bool image = tree && !isEndTag && isWord(arena->data, nameLength, "image") &&
                     startTagReadAsHtml(&scan->foreign, arena->data, nameLength);
  const WantedNames* const wanted = isEndTag || every ? nullptr
                                    : image           ? wantedNamesFor("img", 3)
                                                      : wantedNamesFor(arena->data, nameLength);
  const bool foreignOpen = tree && !isEndTag && scan->foreign.depth > 0;
  const bool isFont = foreignOpen && isWord(arena->data, nameLength, "font");
  const bool isAnnotation = foreignOpen && isWord(arena->data, nameLength, "annotation-xml");
  StartTagFacts facts{false, false, false};
  bool encodingSeen = false;
  size_t kept = 0;
  unsigned seen = 0;
  for (;;) {
    while (p < end && isTokenSpace(*p)) ++p;
    if (p == end) return cutOrDrop(scan, lt, end, final);
    if (*p == '>') {
      ++p;
      break;
    }
    if (*p == '/') {
      if (p + 1 == end) return cutOrDrop(scan, lt, end, final);
      if (p[1] == '>') {
        facts.selfClosing = true;
        p += 2;
        break;
      }
      ++p;
      continue;
    }
    const char* const name = p;
    p = attributeNameEnd(p + 1, end);
    const char* const nameEnd = p;
    while (p < end && isTokenSpace(*p)) ++p;
    if (p == end) return cutOrDrop(scan, lt, end, final);
    const char* value = nullptr;
    const char* valueEnd = nullptr;
    if (*p == '=') {
      ++p;
      while (p < end && isTokenSpace(*p)) ++p;
      if (p == end) return cutOrDrop(scan, lt, end, final);
      const char quote = *p;
      if (quote == '"' || quote == '\'') {
        const char* const q = static_cast<const char*>(std::memchr(p + 1, quote, static_cast<size_t>(end - p - 1)));
        if (!q) return cutOrDrop(scan, lt, end, final);
        value = p + 1;
        valueEnd = q;
        p = q + 1;
      } else if (quote == '>') {
        value = valueEnd = p;
      } else {
        value = p;
        p = unquotedValueEnd(p, end);
        if (p == end) return cutOrDrop(scan, lt, end, final);
        valueEnd = p;
      }
    }
    const size_t n = static_cast<size_t>(nameEnd - name);
    if (every) {
      keepAttribute(&scan->attributes, kept++, name, nameEnd, value, valueEnd, nullptr);
    } else if (wanted) {
      const int i = wantedIndex(wanted, name, n);
      if (i >= 0 && !((seen >> i) & 1u)) {
        seen |= 1u << i;
        keepAttribute(&scan->attributes, kept++, name, nameEnd, value, valueEnd, wanted->names[i]);
      }
    }
    if (isFont && !facts.fontBreaksOut) {
      facts.fontBreaksOut = isWord(name, n, "color") || isWord(name, n, "face") || isWord(name, n, "size");
    }
    if (isAnnotation && !encodingSeen && isWord(name, n, "encoding")) {
      encodingSeen = true;
      facts.htmlEncoding = isHtmlEncoding(value, valueEnd);
    }
  }

  if (tree) {
    if (isEndTag) {
      if (scan->foreign.depth) applyEndTag(&scan->foreign, arena->data, nameLength);
      scan->state = DataState;
    } else if (startTagChangesNothing(&scan->foreign, arena->data)) {
      scan->state = DataState;
    } else {
      const StartTagOutcome outcome = applyStartTag(&scan->foreign, arena->data, nameLength, facts);
      scan->state = static_cast<BrowserTextState>(outcome.textState);
      if (scan->state == RcdataState || scan->state == RawtextState || scan->state == ScriptDataState)
        setEndTagName(scan, arena->data, nameLength);
      if (outcome.reportedName) {
        // Never longer than the name it replaces, so it stays at offset 0.
        nameLength = std::strlen(outcome.reportedName);
        std::memcpy(arena->data, outcome.reportedName, nameLength + 1);
      }
    }
  } else {
    scan->state = DataState;
    if (!isEndTag) setEndTagName(scan, arena->data, nameLength);
  }

  const size_t count = kept ? writeAttributes(scan, kept) : 0;
  MarkupTag tag;
  tag.name = arena->data;
  tag.isEndTag = isEndTag;
  tag.attributeCount = static_cast<ptrdiff_t>(count);
  tag.attributes = scan->attributes.records;
  tag.tagStart = lt;
  tag.tagEnd = p;
  tag.copies = nullptr;
  reportLinks(&tag, reporter);
  return ScanStep{p, false};
}
