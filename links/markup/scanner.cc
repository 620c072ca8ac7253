#include <cstdlib>
#include <cstring>

#include "links/markup/byte_class.h"
#include "links/markup/byte_runs.h"
#include "links/markup/declaration.h"
#include "links/markup/markup.h"
#include "links/markup/raw_text.h"
#include "links/markup/scan_memory.h"
#include "links/markup/text_arena.h"

namespace {

// A tag with more attributes than this is read once to learn it is complete and once
// more to record them: a tag that never completes costs no records beyond these.
constexpr size_t kRecordsWhileReading = size_t{1} << 16;

enum class TagOutcome {
  Complete,  // the cursor is at the tag's ">"
  BackOut,   // search again right after the tag's "<"
  Dropped,   // a quoted value met ">" in its second look; search again at that ">"
  CutShort,  // the window ended inside the tag
};

// The runs a tag is read in, each (p, end) -> the first byte past the run.
const char* skipSpace(const char* p, const char* end) { return skipSpaceRun(p, end); }

const char* skipName(const char* p, const char* end) { return skipNameRun(p, end); }

// The start tag being read.
struct TagReading {
  const char* tagStart;     // its "<"
  AttributeArray* records;  // the first `recordLimit` attributes' raw positions
  size_t recordLimit;
  size_t count;      // attributes read
  size_t copyBytes;  // what their copies take: raw name and value lengths plus two NULs each
  bool markStarts;   // backing out with more attributes than records: mark each start on the way
                     // (recordLimit is 0 then)
};

// Reads a start tag's attributes from *cursor, the first byte after the name's whitespace,
// recording raw positions only; copies are made once the tag is complete. A reading that
// backs out marks each attribute start it passed in memory->failedStarts.
// Inline: it is the scan's inner loop, and the second reading's call would keep it apart.
[[gnu::always_inline]] inline TagOutcome readAttributes(const char** cursor, const char* end, TagReading* tag,
                                                        ScanMemory* memory) {
  PositionMarks* const failed = &memory->failedStarts;
  const char* p = *cursor;
  const char* attributeStart;
  for (;;) {
    p = skipSpace(p, end);
    if (p == end) return TagOutcome::CutShort;
    attributeStart = p;
    if (hasMark(failed, attributeStart, 0)) break;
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
        // Without the close the answer stands however far the value goes on: the first line feed
        // and ">" are already in view.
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
      rawValue = attributeStart;
      rawValueEnd = nameEnd;
    } else {
      break;
    }
    const size_t nameLength = static_cast<size_t>(nameEnd - attributeStart);
    if (tag->count < tag->recordLimit) {
      reserveAttributes(tag->records, tag->count + 1);
      MarkupAttribute* record = &tag->records->records[tag->count];
      record->rawName = attributeStart;
      record->rawNameLength = nameLength;
      record->rawValue = rawValue;
      record->rawValueLength = rawValueEnd - rawValue;
    } else if (tag->markStarts) {
      setMark(failed, attributeStart, 0, tag->tagStart);
    }
    tag->copyBytes += nameLength + static_cast<size_t>(rawValueEnd - rawValue) + 2;
    ++tag->count;
  }
  // Backing out: every attribute start this reading passed leads here too. Past the
  // records, readStartTag reads the tag again to mark them.
  if (!tag->markStarts) {
    if (tag->count > tag->recordLimit) return TagOutcome::BackOut;
    for (size_t i = 0; i < tag->count; ++i) setMark(failed, tag->records->records[i].rawName, 0, tag->tagStart);
  }
  setMark(failed, attributeStart, 0, tag->tagStart);
  return TagOutcome::BackOut;
}

// For a tag with more attributes than records, after its first reading: the second, to
// record them all when it is complete, or to mark their starts when it backs out.
[[gnu::noinline]] TagOutcome readAgain(TagOutcome first, const char** cursor, const char* attributesStart,
                                       const char* end, TagReading* tag, ScanMemory* memory) {
  if (first != TagOutcome::Complete && first != TagOutcome::BackOut) return first;
  const size_t count = tag->count;
  *cursor = attributesStart;
  tag->count = 0;
  tag->copyBytes = 0;
  if (first == TagOutcome::Complete) {
    tag->recordLimit = count;
  } else {
    tag->recordLimit = 0;
    tag->markStarts = true;
  }
  return readAttributes(cursor, end, tag, memory);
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

// The window ended before the end tag of the raw-text element whose text the search
// reached from `from`: only the bytes where an end tag may still begin need keeping.
const char* waitForRawTextEnd(MarkupScan* scan, const char* from, const char* end) {
  const size_t endTag = std::strlen(scan->rawTextName) + 3;  // "</", the name, one byte after it
  scan->resume = static_cast<size_t>(end - from) > endTag ? end - endTag : from;
  return scan->resume;
}

}  // namespace

void beginMarkupScan(MarkupScan* scan, const char* window, unsigned scanOptions) {
  scan->resume = window;
  scan->options = scanOptions;
  scan->rawTextName[0] = '\0';
  initScanMemory(&scan->memory);
  initTextArena(&scan->arena, scan->ownText, sizeof scan->ownText);
  initAttributeArray(&scan->attributes, scan->ownAttributes,
                     sizeof scan->ownAttributes / sizeof scan->ownAttributes[0]);
}

void moveMarkupScan(MarkupScan* scan, const char* from, const char* to) {
  scan->resume = to + (scan->resume - from);
  moveScanMemory(&scan->memory, from, to);
}

void endMarkupScan(MarkupScan* scan) {
  releaseTextArena(&scan->arena);
  releaseAttributeArray(&scan->attributes);
  releaseScanMemory(&scan->memory);
}

// The search finds each "<" with memchr, so text between tags costs one byte search.
// After "<": "!" starts a comment or declaration; "/" an end tag; then a name of name
// bytes, whitespace, and for a start tag its attributes up to ">". A broken tag backs
// out (search again after its "<"). A tag the window cuts short is read again from its
// "<" once more bytes have come; at the document's end it ends the scan.
const char* scanWindow(MarkupScan* scan, LinkReporter* reporter, const char* end, bool final) {
  ScanMemory* const memory = &scan->memory;
  TextArena* const arena = &scan->arena;
  MarkupTag tag{};
  const char* search = scan->resume;
  if (scan->rawTextName[0]) {
    // The search for a raw-text element's end tag goes on where the last window cut it.
    search = skipRawText(scan->rawTextName, search, end);
    if (search == end && !final) return waitForRawTextEnd(scan, scan->resume, end);
    scan->rawTextName[0] = '\0';
  }
  const char* lt = end;
  while (search < end) {
    lt = static_cast<const char*>(std::memchr(search, '<', static_cast<size_t>(end - search)));
    if (!lt) {
      lt = end;
      break;
    }
    const char* p = lt + 1;
    if (p == end) break;
    arena->length = 0;

    if (*p == '!') {
      if (!final && end - p <= 2) break;
      if (end - p > 2 && p[1] == '-' && p[2] == '-') {
        const char* after = nullptr;
        if (!memory->commentEndMissingFrom || p + 3 < memory->commentEndMissingFrom) {
          after = skipComment(p + 3, end);
          if (!after) {
            if (!final) break;
            memory->commentEndMissingFrom = p + 3;
          }
        }
        search = after ? after : p;
      } else {
        DeclarationReading* const waiting = &memory->waitingDeclaration;
        if (waiting->bang != p) {
          forgetMarksBefore(&memory->declarations, p);
          *waiting = startDeclaration(p);
        }
        search = readDeclaration(waiting, end, final, &memory->declarations);
        if (!search) break;
        waiting->bang = nullptr;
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
    NameRun* const run = &memory->lastName;
    if (run->start && nameStart > run->start && nameStart < run->end) {
      nameEnd = run->end;
      p = run->afterSpace;
    } else {
      nameEnd = skipName(p, end);
      p = skipSpace(nameEnd, end);
      if (p == end) break;
      *run = NameRun{nameStart, nameEnd, p};
    }

    TagReading reading{lt, &scan->attributes, kRecordsWhileReading, 0, 0, false};
    if (isEndTag) {
      if (*p != '>') {
        search = lt + 1;
        continue;
      }
    } else {
      forgetMarksBefore(&memory->failedStarts, lt);
      const char* const attributesStart = p;
      TagOutcome outcome = readAttributes(&p, end, &reading, memory);
      if (reading.count > reading.recordLimit) {
        // A copy, so that the common path's reading never has its address taken and stays in registers.
        TagReading again = reading;
        outcome = readAgain(outcome, &p, attributesStart, end, &again, memory);
        reading = again;
      }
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

    fillTag(&tag, arena, &scan->attributes, reading.count, reading.copyBytes, nameStart, nameEnd);
    tag.isEndTag = isEndTag;
    tag.tagStart = lt;
    tag.tagEnd = p + 1;
    reportLinks(&tag, reporter);
    search = p + 1;
    if ((scan->options & SkipRawText) && !isEndTag && isRawTextElement(tag.name)) {
      search = skipRawText(tag.name, search, end);
      if (search == end && !final) {
        std::strcpy(scan->rawTextName, tag.name);
        return waitForRawTextEnd(scan, p + 1, end);
      }
    }
  }
  // Stopped at a "<" the window cuts, or past the last one; at the document's end nothing waits.
  scan->resume = final ? end : (search < end ? lt : end);
  return scan->resume;
}

void scanMarkupWithOptions(LinkReporter* reporter, const char* document, size_t length, unsigned scanOptions) {
  MarkupScan scan;
  beginMarkupScan(&scan, document, scanOptions);
  scanWindow(&scan, reporter, document + length, true);
  endMarkupScan(&scan);
}

void scanMarkup(LinkReporter* reporter, const char* document, size_t length) {
  scanMarkupWithOptions(reporter, document, length, 0);
}
