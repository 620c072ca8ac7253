#include <cstdlib>
#include <cstring>

#include "byte_class.h"
#include "byte_runs.h"
#include "markup.h"
#include "out_of_memory.h"
#include "position_marks.h"
#include "raw_text.h"
#include "skip_declaration.h"
#include "text_arena_reserved.h"

namespace {

constexpr size_t kOwnAttributes = 8;
constexpr size_t kOwnText = 256;

struct AttributeArray {
  MarkupAttribute* records;
  size_t capacity;
  int onHeap;
};

// The last tag name read: a "<" inside it starts a name that ends where it ended.
struct NameRun {
  const char* start;
  const char* end;
  const char* afterSpace;
};

enum class TagOutcome {
  Complete,   // the cursor is at the tag's ">"
  BackOut,    // search again right after the tag's "<"
  Dropped,    // a quoted value met ">" in its second look; search again at that ">"
  CutShort,   // the document ended inside the tag; the scan ends
};

const char* skipSpace(const char* p, const char* end) { return skipSpaceRun(p, end); }

const char* skipName(const char* p, const char* end) { return skipNameRun(p, end); }

MarkupAttribute* nextRecord(AttributeArray* array, size_t count) {
  if (count == array->capacity) {
    if (array->capacity > SIZE_MAX / 2 / sizeof(MarkupAttribute)) exitOutOfMemory();
    const size_t capacity = array->capacity * 2;
    MarkupAttribute* grown;
    if (!array->onHeap) {
      grown = static_cast<MarkupAttribute*>(std::malloc(capacity * sizeof(MarkupAttribute)));
      if (!grown) exitOutOfMemory();
      std::memcpy(grown, array->records, array->capacity * sizeof(MarkupAttribute));
      array->onHeap = 1;
    } else {
      grown = static_cast<MarkupAttribute*>(std::realloc(array->records, capacity * sizeof(MarkupAttribute)));
      if (!grown) exitOutOfMemory();
    }
    array->records = grown;
    array->capacity = capacity;
  }
  return &array->records[count];
}

// Reads a start tag's attributes from *cursor, the first byte after the name's
// whitespace, recording raw positions only; copies are made once the tag is complete.
// Reading from an attribute's first byte depends on nothing but that position, so a
// reading that backs out marks each such position it passed ("nodes"), and a later
// tag that reaches one backs out at once instead of reading the same bytes again.
// *copyBytes grows by each attribute's raw name and value lengths plus their two NULs.
TagOutcome readAttributes(const char** cursor, const char* end, AttributeArray* array, size_t* count,
                          size_t* copyBytes, PositionMarks* failed, const char* tagStart) {
  const char* p = *cursor;
  const char* node;
  for (;;) {
    p = skipSpace(p, end);
    if (p == end) return TagOutcome::CutShort;
    node = p;
    if (hasMark(failed, node, 0)) break;
    if (*p == '/') {
      p = skipSpace(p + 1, end);
      if (p == end) return TagOutcome::CutShort;
      if (*p != '>') break;
      *cursor = p;
      return TagOutcome::Complete;
    }
    if (*p == '>') {
      *cursor = p;
      return TagOutcome::Complete;
    }
    const char* const nameEnd = skipName(p, end);
    if (nameEnd == p) break;
    if (nameEnd == end) return TagOutcome::CutShort;
    p = skipSpace(nameEnd, end);
    if (p == end) return TagOutcome::CutShort;
    const char* rawValue;
    const char* rawValueEnd;
    if (*p == '=') {
      p = skipSpace(p + 1, end);
      if (p == end) return TagOutcome::CutShort;
      if (*p == '"' || *p == '\'') {
        const char* const text = p + 1;
        if (text == end) return TagOutcome::CutShort;
        const size_t rest = static_cast<size_t>(end - text);
        const char* close = static_cast<const char*>(std::memchr(text, *p, rest));
        const size_t firstLook = close ? static_cast<size_t>(close - text) : rest;
        // A line feed before the closing quote means the quote may be missing: look again for ">".
        if (std::memchr(text, '\n', firstLook)) {
          const char* gt = static_cast<const char*>(std::memchr(text, '>', firstLook));
          if (gt) {
            *cursor = gt;
            return TagOutcome::Dropped;
          }
        }
        if (!close) return TagOutcome::CutShort;
        rawValue = p;
        rawValueEnd = close + 1;
        p = close + 1;
        if (p == end) return TagOutcome::CutShort;
      } else {
        rawValue = p;
        p = findUnquotedValueEnd(p, end);
        if (p == rawValue) break;
        if (p == end) return TagOutcome::CutShort;
        rawValueEnd = p;
      }
    } else if (hasClass(*p, PrintableByte)) {
      rawValue = node;
      rawValueEnd = nameEnd;
    } else {
      break;
    }
    MarkupAttribute* record = nextRecord(array, *count);
    record->rawName = node;
    record->rawNameLength = static_cast<size_t>(nameEnd - node);
    record->rawValue = rawValue;
    record->rawValueLength = rawValueEnd - rawValue;
    *copyBytes += record->rawNameLength + static_cast<size_t>(record->rawValueLength) + 2;
    ++*count;
  }
  // Backing out: every node this reading passed leads here too.
  for (size_t i = 0; i < *count; ++i) setMark(failed, array->records[i].rawName, 0, tagStart);
  setMark(failed, node, 0, tagStart);
  return TagOutcome::BackOut;
}

// appendReserved with Lowercase for a name: name bytes are never NUL, so no test for one.
void appendName(TextArena* arena, const char* p, size_t n) {
  char* out = arena->data + arena->length;
  for (size_t i = 0; i < n; ++i) out[i] = kLowerAscii.of[static_cast<unsigned char>(p[i])];
  out[n] = '\0';
  arena->length += n + 1;
}

// appendReserved with DecodeReferences, inline for the common value without "&" (4% of
// the scan's instructions): a byte loop for short values, the library's for longer ones.
void appendValue(TextArena* arena, const char* p, size_t n) {
  constexpr size_t kShort = 16;
  char* out = arena->data + arena->length;
  size_t i = 0;
  if (n < kShort) {
    while (i < n && p[i] != '&') {
      out[i] = p[i];
      ++i;
    }
  } else if (!std::memchr(p, '&', n)) {
    std::memcpy(out, p, n);
    i = n;
  }
  if (i < n) {
    appendReserved(arena, p, p + n, DecodeReferences);
    return;
  }
  out[n] = '\0';
  arena->length += n + 1;
}

// Copies the names and values of a complete tag into the arena and points the records at them.
// `attributeBytes` bounds the attributes' copies: no copy is longer than its raw text.
void fillTag(MarkupTag* tag, TextArena* arena, AttributeArray* array, size_t count, size_t attributeBytes,
             const char* nameStart, const char* nameEnd) {
  // One growth check for the whole tag.
  reserveText(arena, arena->length + static_cast<size_t>(nameEnd - nameStart) + 1 + attributeBytes);
  appendName(arena, nameStart, static_cast<size_t>(nameEnd - nameStart));
  for (size_t i = 0; i < count; ++i) {
    MarkupAttribute* a = &array->records[i];
    a->nameOffset = arena->length;
    appendName(arena, a->rawName, a->rawNameLength);
    a->valueOffset = arena->length;
    if (a->rawValue == a->rawName) {
      appendName(arena, a->rawName, a->rawNameLength);
    } else if (*a->rawValue == '"' || *a->rawValue == '\'') {
      appendValue(arena, a->rawValue + 1, static_cast<size_t>(a->rawValueLength) - 2);
    } else {
      appendValue(arena, a->rawValue, static_cast<size_t>(a->rawValueLength));
    }
  }
  // Only now, after the last append, do addresses into the arena stay put.
  tag->name = arena->data;
  for (size_t i = 0; i < count; ++i) {
    MarkupAttribute* a = &array->records[i];
    a->name = arena->data + a->nameOffset;
    a->value = arena->data + a->valueOffset;
  }
  tag->attributeCount = static_cast<ptrdiff_t>(count);
  tag->attributes = array->records;
}

}  // namespace

// The search finds each "<" with memchr, so text between tags costs one byte search.
// After "<": "!" starts a comment or declaration; "/" an end tag; then a name of name
// bytes, whitespace, and for a start tag its attributes up to ">". A broken tag backs
// out (search again after its "<"); a tag the document cuts short ends the scan.
void scanMarkupWithOptions(ExtractContext* context, const char* document, size_t length, unsigned scanOptions) {
  if (length == 0) return;
  const char* const end = document + length;

  MarkupAttribute ownAttributes[kOwnAttributes];
  char ownText[kOwnText];
  AttributeArray array{ownAttributes, kOwnAttributes, 0};
  TextArena arena;
  initTextArena(&arena, ownText, sizeof ownText);
  PositionMarks failedNodes;
  initMarks(&failedNodes, 1);
  PositionMarks declarations;
  initMarks(&declarations, DeclarationMarkStates);
  // Once a comment has no end from some position on, no later one has either.
  const char* commentEndMissingFrom = nullptr;
  NameRun run{nullptr, nullptr, nullptr};
  MarkupTag tag{};

  const char* search = document;
  while (search < end) {
    const char* const lt = static_cast<const char*>(std::memchr(search, '<', static_cast<size_t>(end - search)));
    if (!lt) break;
    const char* p = lt + 1;
    if (p == end) break;
    arena.length = 0;

    if (*p == '!') {
      if (end - p > 2 && p[1] == '-' && p[2] == '-') {
        const char* after = nullptr;
        if (!commentEndMissingFrom || p + 3 < commentEndMissingFrom) {
          after = skipComment(p + 3, end);
          if (!after) commentEndMissingFrom = p + 3;
        }
        search = after ? after : p;
      } else {
        forgetMarksBefore(&declarations, p);
        search = skipDeclarationMarked(p, end, &declarations);
      }
      continue;
    }

    const int isEndTag = (*p == '/');
    if (isEndTag && ++p == end) break;
    if (!hasClass(*p, NameByte)) {
      search = p;
      continue;
    }
    const char* const nameStart = p;
    const char* nameEnd;
    if (run.start && nameStart > run.start && nameStart < run.end) {
      nameEnd = run.end;
      p = run.afterSpace;
    } else {
      nameEnd = skipName(p, end);
      p = skipSpace(nameEnd, end);
      run = NameRun{nameStart, nameEnd, p};
    }
    if (p == end) break;

    size_t count = 0;
    size_t attributeBytes = 0;
    if (isEndTag) {
      if (*p != '>') {
        search = lt + 1;
        continue;
      }
    } else {
      forgetMarksBefore(&failedNodes, lt);
      const TagOutcome outcome = readAttributes(&p, end, &array, &count, &attributeBytes, &failedNodes, lt);
      if (outcome == TagOutcome::CutShort) break;
      if (outcome == TagOutcome::BackOut) {
        search = lt + 1;
        continue;
      }
      if (outcome == TagOutcome::Dropped) {
        search = p;
        continue;
      }
    }

    fillTag(&tag, &arena, &array, count, attributeBytes, nameStart, nameEnd);
    tag.isEndTag = isEndTag;
    tag.tagStart = lt;
    tag.tagEnd = p + 1;
    reportLinks(&tag, context);
    search = p + 1;
    if ((scanOptions & SkipRawText) && !isEndTag) search = skipRawText(tag.name, search, end);
  }

  releaseTextArena(&arena);
  if (array.onHeap) std::free(array.records);
  releaseMarks(&failedNodes);
  releaseMarks(&declarations);
}

void scanMarkup(ExtractContext* context, const char* document, size_t length) {
  scanMarkupWithOptions(context, document, length, 0);
}
