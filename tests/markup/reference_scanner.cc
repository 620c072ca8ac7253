/*
 * Finds each "<" of a document in turn and turns what follows into a recorded tag or a new search
 * position. Openings with "!" go to the comment or declaration skip, which tells where the search
 * goes on; the rest goes to readTag, whose Outcome picks between recording, resuming and stopping.
 * Text gathers in one arena as offsets while a tag is read, and referenceScan makes pointers of
 * them once the tag is complete.
 */
#include "reference_scanner.h"

#include <cctype>
#include <cstring>
#include <memory>

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Quotes and "<" pass as name characters, so "<a<b>" is one tag named "a<b". Bytes from 0x80 up do
// not.
bool isNameChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x21 && u <= 0x7E && c != '/' && c != '=' && c != '>';
}

bool isPrintable(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x21 && u <= 0x7E;
}

// DocumentEnds stops the whole scan, not just the tag: in "<a href='x <b>" the open quote runs to
// the end and "<b>" is never tried.
enum class Outcome { Complete, BackOut, SearchAt, DocumentEnds };

struct TagReading {
  Outcome outcome;
  const char* at;  // Complete: the ">"; SearchAt: where the search goes on
};

// Reads one tag whose "<" is at lt, appending to the arena as it goes.
TagReading readTag(const char* lt, const char* end, TextArena* arena, std::vector<MarkupAttribute>* attributes,
                   int* isEndTag) {
  // The caller must have checked that a byte follows the "<", since it is read here without a
  // bound.
  const char* p = lt + 1;
  if (*p == '/') {
    *isEndTag = 1;
    ++p;
    if (p == end) return {Outcome::DocumentEnds, nullptr};
  }
  if (!isNameChar(*p)) return {Outcome::SearchAt, p};
  const char* const nameStart = p;
  while (p < end && isNameChar(*p)) ++p;
  if (p == end) return {Outcome::DocumentEnds, nullptr};
  const char* const nameEnd = p;
  while (p < end && isSpace(*p)) ++p;
  if (p == end) return {Outcome::DocumentEnds, nullptr};
  // An end tag takes nothing but whitespace before its ">": "</a x<b>" backs out, and the new
  // search finds "<b>".
  if (*isEndTag && *p != '>') return {Outcome::BackOut, nullptr};
  // The tag's name goes in before any attribute text, so it starts at arena offset 0, where
  // referenceScan expects it.
  appendText(arena, nameStart, nameEnd, Lowercase);
  for (;;) {
    while (p < end && isSpace(*p)) ++p;
    if (p == end) return {Outcome::DocumentEnds, nullptr};
    if (*p == '/') {
      ++p;
      while (p < end && isSpace(*p)) ++p;
      if (p == end) return {Outcome::DocumentEnds, nullptr};
      if (*p == '>') return {Outcome::Complete, p};
      return {Outcome::BackOut, nullptr};
    }
    if (*p == '>') return {Outcome::Complete, p};
    const char* const attrName = p;
    while (p < end && isNameChar(*p)) ++p;
    if (p == attrName) return {Outcome::BackOut, nullptr};
    if (p == end) return {Outcome::DocumentEnds, nullptr};
    const char* const attrNameEnd = p;
    while (p < end && isSpace(*p)) ++p;
    if (p == end) return {Outcome::DocumentEnds, nullptr};
    MarkupAttribute a{};
    if (*p == '=') {
      ++p;
      while (p < end && isSpace(*p)) ++p;
      if (p == end) return {Outcome::DocumentEnds, nullptr};
      if (*p == '"' || *p == '\'') {
        const char quote = *p;
        const char* const text = p + 1;
        const char* q = text;
        // A line feed ahead of the closing quote makes the value be read again from its start,
        // this time with ">" ending it too. In "<a href='ab>c\nd'>" the second look stops at
        // offset 11, before the line feed, and the tag is dropped. Without the line feed that ">"
        // would be part of the value.
        bool lineFeedFirst = false;
        while (q < end && *q != quote) {
          if (*q == '\n') {
            lineFeedFirst = true;
            break;
          }
          ++q;
        }
        if (lineFeedFirst) {
          q = text;
          while (q < end && *q != quote && *q != '>') ++q;
          if (q < end && *q == '>') return {Outcome::SearchAt, q};
        }
        if (q == end) return {Outcome::DocumentEnds, nullptr};
        // The raw value includes both quotes, so 'x' has length 3 while its decoded value has 1.
        a.rawValue = p;
        a.rawValueLength = q + 1 - p;
        a.nameOffset = arena->length;
        appendText(arena, attrName, attrNameEnd, Lowercase);
        a.valueOffset = arena->length;
        appendText(arena, text, q, DecodeReferences);
        p = q + 1;
        if (p == end) return {Outcome::DocumentEnds, nullptr};
      } else {
        // Only whitespace or ">" ends an unquoted value, so "<a href=x/>" has the value "x/".
        const char* const valueStart = p;
        while (p < end && !isSpace(*p) && *p != '>') ++p;
        if (p == valueStart) return {Outcome::BackOut, nullptr};
        if (p == end) return {Outcome::DocumentEnds, nullptr};
        a.rawValue = valueStart;
        a.rawValueLength = p - valueStart;
        a.nameOffset = arena->length;
        appendText(arena, attrName, attrNameEnd, Lowercase);
        a.valueOffset = arena->length;
        appendText(arena, valueStart, p, DecodeReferences);
      }
    } else if (isPrintable(*p)) {
      // Without "=" the lowercased name doubles as the value, and the raw value points at the
      // name. The byte at p is left for the next round, which may find a name, "/" or ">".
      a.rawValue = attrName;
      a.rawValueLength = attrNameEnd - attrName;
      a.nameOffset = arena->length;
      appendText(arena, attrName, attrNameEnd, Lowercase);
      a.valueOffset = arena->length;
      appendText(arena, attrName, attrNameEnd, Lowercase);
    } else {
      return {Outcome::BackOut, nullptr};
    }
    attributes->push_back(a);
  }
}

enum DeclState { Between, Word, DashOne, DashTwo, Comment, CloseOne, CloseTwo, QuoteOpen, Quoted, QuoteClose };

// Narrower than isSpace: a vertical tab or form feed between words makes a declaration fail.
bool isDeclSpace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

}  // namespace

const char* referenceSkipComment(const char* start, const char* end) {
  for (const char* q = start; end - q >= 3; ++q) {
    if (q[0] == '-' && q[1] == '-' && q[2] == '>') return q + 3;
  }
  return nullptr;
}

const char* referenceSkipDeclaration(const char* bang, const char* end) {
  const char* p = bang + 1;
  DeclState state = Between;
  char quote = 0;
  for (;;) {
    // The last byte is never examined, so a ">" there does not close: "!>" gives 1, "!>x" gives 2.
    // Every failure returns the byte after the "!", which lets tags inside the declaration be
    // found.
    if (p >= end - 1) return bang + 1;
    const char c = *p;
    switch (state) {
      case Between:
        // Quotes and dashes are name characters too, so they must be tested before isNameChar.
        // Changing state here leaves p in place; the new state reads the same byte.
        if (isDeclSpace(c)) ++p;
        else if (c == '"' || c == '\'') state = QuoteOpen;
        else if (c == '-') state = DashOne;
        else if (c == '>') return p + 1;
        else if (isNameChar(c)) state = Word;
        else return bang + 1;
        break;
      case Word:
        if (c == '-') state = DashOne;
        else if (isNameChar(c)) ++p;
        else state = Between;
        break;
      case DashOne: ++p; state = DashTwo; break;
      case DashTwo:
        if (c != '-') return bang + 1;
        ++p;
        state = Comment;
        break;
      case Comment:
        if (c == '-') state = CloseOne;
        else ++p;
        break;
      case CloseOne: ++p; state = CloseTwo; break;
      // A lone dash falls back into the comment; a second one closes it, and no ">" has to follow
      // at once.
      case CloseTwo:
        if (c == '-') {
          ++p;
          state = Between;
        } else {
          state = Comment;
        }
        break;
      case QuoteOpen: quote = c; ++p; state = Quoted; break;
      case Quoted:
        if (c == quote) state = QuoteClose;
        else ++p;
        break;
      case QuoteClose: ++p; state = Between; break;
    }
  }
}

std::vector<RecordedTag> referenceScan(const std::string& document) {
  std::vector<RecordedTag> tags;
  if (document.empty()) return tags;
  std::unique_ptr<char[]> copy(new char[document.size()]);
  std::memcpy(copy.get(), document.data(), document.size());
  const char* const begin = copy.get();
  const char* const end = begin + document.size();

  char ownText[256];
  TextArena arena;
  initTextArena(&arena, ownText, sizeof ownText);
  std::vector<MarkupAttribute> attributes;
  const char* search = begin;
  for (;;) {
    // Drops what a tag that backed out had already appended.
    arena.length = 0;
    attributes.clear();
    int isEndTag = 0;
    const char* lt = search;
    while (lt < end && *lt != '<') ++lt;
    if (lt == end) break;
    const char* p = lt + 1;
    if (p == end) break;
    if (*p == '!') {
      if (end - p >= 3 && p[1] == '-' && p[2] == '-') {
        const char* after = referenceSkipComment(p + 3, end);
        // An unclosed comment hides nothing: the search resumes at its "!", so "<!-- <a href=x>"
        // still reports the "a".
        search = after ? after : p;
      } else {
        search = referenceSkipDeclaration(p, end);
      }
      continue;
    }
    const TagReading reading = readTag(lt, end, &arena, &attributes, &isEndTag);
    if (reading.outcome == Outcome::DocumentEnds) break;
    if (reading.outcome == Outcome::BackOut) {
      search = lt + 1;
      continue;
    }
    if (reading.outcome == Outcome::SearchAt) {
      search = reading.at;
      continue;
    }
    // Set only now, because an append can move the arena's text and leave earlier pointers
    // dangling.
    for (MarkupAttribute& a : attributes) {
      a.name = arena.data + a.nameOffset;
      a.value = arena.data + a.valueOffset;
    }
    MarkupTag tag{};
    tag.name = arena.data;
    tag.isEndTag = isEndTag;
    tag.attributeCount = static_cast<ptrdiff_t>(attributes.size());
    tag.attributes = attributes.data();
    tag.tagStart = lt;
    tag.tagEnd = reading.at + 1;
    recordTag(&tag, begin, document.size(), &tags);
    search = reading.at + 1;
  }
  releaseTextArena(&arena);
  return tags;
}
