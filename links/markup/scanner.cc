#include <cstdlib>
#include <cstring>

#include "links/markup/byte_class.h"
#include "links/markup/declaration.h"
#include "links/markup/markup.h"
#include "links/markup/raw_text.h"
#include "links/markup/scan_memory.h"
#include "links/markup/tag_blocks.h"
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

// The position right after the first "-->" whose dashes lie at or after start, or nullptr:
// the ">" bits of the blocks, each looked behind. The dashes may lie in the block before.
const char* commentEnd(TagBlocks* blocks, const char* start, const char* end) {
  if (end - start < 3) return nullptr;
  for (const char* gt = nextGt(blocks, start + 2, end); gt < end; gt = nextGt(blocks, gt + 1, end)) {
    if (gt[-1] == '-' && gt[-2] == '-') return gt + 1;
  }
  return nullptr;
}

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
                                                        ScanMemory* memory, TagBlocks* blocks) {
  PositionMarks* const failed = &memory->failedStarts;
  const char* p = *cursor;
  const char* attributeStart;
  for (;;) {
    p = nextNonSpace(blocks, p, end);
    if (p == end) return TagOutcome::CutShort;
    attributeStart = p;
    if (hasMark(failed, attributeStart, 0)) break;
    if (*p == '/') {
      p = nextNonSpace(blocks, p + 1, end);
      if (p == end) return TagOutcome::CutShort;
      if (*p != '>') break;
      *cursor = p;
      return TagOutcome::Complete;
    }
    if (*p == '>') {
      *cursor = p;
      return TagOutcome::Complete;
    }
    const char* const nameEnd = nextNameEnd(blocks, p, end);
    if (nameEnd == p) break;
    if (nameEnd == end) return TagOutcome::CutShort;
    p = nextNonSpace(blocks, nameEnd, end);
    if (p == end) return TagOutcome::CutShort;
    const char* rawValue;
    const char* rawValueEnd;
    if (*p == '=') {
      p = nextNonSpace(blocks, p + 1, end);
      if (p == end) return TagOutcome::CutShort;
      if (*p == '"' || *p == '\'') {
        const char* const text = p + 1;
        if (text == end) return TagOutcome::CutShort;
        const char* close = nextQuoteOrLineFeed(blocks, text, end, *p);
        if (close < end && *close == '\n') {
          // A line feed before the closing quote means the quote may be missing: look again for ">".
          // Without the close the answer stands however far the value goes on: the first line feed
          // and ">" are already in view.
          close = nextQuoteOrGt(blocks, text, end, *p);
          if (close < end && *close == '>') {
            *cursor = close;
            return TagOutcome::Dropped;
          }
        }
        if (close == end) return TagOutcome::CutShort;
        rawValue = p;
        rawValueEnd = close + 1;
        p = close + 1;
        if (p == end) return TagOutcome::CutShort;
      } else {
        rawValue = p;
        p = nextUnquotedEnd(blocks, p, end);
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
                                       const char* end, TagReading* tag, ScanMemory* memory, TagBlocks* blocks) {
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
  return readAttributes(cursor, end, tag, memory, blocks);
}

// Copies the name of a complete tag into the arena and keeps room for its attributes' copies,
// which copyAttributes makes if the tag's handler asks. `attributeBytes` bounds them: no copy
// is longer than its raw text.
void fillTag(MarkupTag* tag, TextArena* arena, AttributeArray* array, AttributeCopies* copies, size_t count,
             size_t attributeBytes, const char* nameStart, const char* nameEnd) {
  // One growth check for the whole tag: after it no copy moves the arena.
  reserveText(arena, arena->length + static_cast<size_t>(nameEnd - nameStart) + 1 + attributeBytes);
  appendName(arena, nameStart, static_cast<size_t>(nameEnd - nameStart));
  tag->name = arena->data;
  tag->attributeCount = static_cast<ptrdiff_t>(count);
  tag->attributes = array->records;
  *copies = AttributeCopies{arena, count, count == 0};
  tag->copies = copies;
}

// The window ended before the end tag of the raw-text element whose text the search
// reached from `from`: only the bytes where an end tag may still begin need keeping.
const char* waitForRawTextEnd(MarkupScan* scan, const char* from, const char* end) {
  const size_t endTag = std::strlen(scan->rawTextName) + 3;  // "</", the name, one byte after it
  scan->resume = static_cast<size_t>(end - from) > endTag ? end - endTag : from;
  return scan->resume;
}

}  // namespace

void copyAttributes(const MarkupTag* tag) {
  AttributeCopies* const copies = tag->copies;
  if (!copies || copies->made) return;
  TextArena* const arena = copies->arena;
  for (size_t i = 0; i < copies->count; ++i) {
    MarkupAttribute* a = &tag->attributes[i];
    a->nameOffset = arena->length;
    a->name = arena->data + arena->length;
    appendName(arena, a->rawName, a->rawNameLength);
    a->valueOffset = arena->length;
    a->value = arena->data + arena->length;
    if (a->rawValue == a->rawName) {
      appendName(arena, a->rawName, a->rawNameLength);
    } else if (*a->rawValue == '"' || *a->rawValue == '\'') {
      appendValue(arena, a->rawValue + 1, static_cast<size_t>(a->rawValueLength) - 2);
    } else {
      appendValue(arena, a->rawValue, static_cast<size_t>(a->rawValueLength));
    }
  }
  copies->made = true;
}

const char* attributeValueInPlace(const MarkupTag* tag, size_t i, size_t* length) {
  const MarkupAttribute& a = tag->attributes[i];
  if (!tag->copies || tag->copies->made) {
    *length = std::strlen(a.value);
    return a.value;
  }
  if (a.rawValue == a.rawName) return nullptr;
  const bool quoted = *a.rawValue == '"' || *a.rawValue == '\'';
  const char* const text = quoted ? a.rawValue + 1 : a.rawValue;
  const size_t n = static_cast<size_t>(a.rawValueLength) - (quoted ? 2 : 0);
  const char* const amp = static_cast<const char*>(std::memchr(text, '&', n));
  const size_t beforeAmp = amp ? static_cast<size_t>(amp - text) : n;
  const char* const nul = static_cast<const char*>(std::memchr(text, '\0', beforeAmp));
  if (!nul && amp) return nullptr;
  *length = nul ? static_cast<size_t>(nul - text) : n;
  return text;
}

void beginMarkupScan(MarkupScan* scan, const char* window, unsigned scanOptions) {
  scan->resume = window;
  scan->options = scanOptions;
  scan->rawTextName[0] = '\0';
  startTagBlocks(&scan->blocks, window, chosenBlockPath());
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

// The search steps from "<" to "<" by the blocks' lt masks, and inside a tag from one byte
// that matters to the next by the masks of every kind.
// After "<": "!" starts a comment or declaration; "/" an end tag; then a name of name
// bytes, whitespace, and for a start tag its attributes up to ">". A broken tag backs
// out (search again after its "<"). A tag the window cuts short is read again from its
// "<" once more bytes have come; at the document's end it ends the scan.
const char* scanWindow(MarkupScan* scan, LinkReporter* reporter, const char* end, bool final) {
  ScanMemory* const memory = &scan->memory;
  TextArena* const arena = &scan->arena;
  TagBlocks* const blocks = &scan->blocks;
  MarkupTag tag{};
  const char* search = scan->resume;
  // The window's end moved, and its bytes may have: the blocks start again where the scan does.
  startTagBlocks(blocks, search, blocks->path);
  if (scan->rawTextName[0]) {
    // The search for a raw-text element's end tag goes on where the last window cut it.
    search = skipRawText(scan->rawTextName, search, end);
    if (search == end && !final) return waitForRawTextEnd(scan, scan->resume, end);
    scan->rawTextName[0] = '\0';
  }
  const char* lt = end;
  while (search < end) {
    lt = nextMarkupStart(blocks, search, end);
    if (lt == end) break;
    const char* p = lt + 1;
    if (p == end) break;
    arena->length = 0;

    if (*p == '!') {
      if (!final && end - p <= 2) break;
      if (end - p > 2 && p[1] == '-' && p[2] == '-') {
        const char* after = nullptr;
        if (!memory->commentEndMissingFrom || p + 3 < memory->commentEndMissingFrom) {
          after = commentEnd(blocks, p + 3, end);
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
      nameEnd = nextNameEnd(blocks, p, end);
      p = nextNonSpace(blocks, nameEnd, end);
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
      TagOutcome outcome = readAttributes(&p, end, &reading, memory, blocks);
      if (reading.count > reading.recordLimit) {
        // A copy, so that the common path's reading never has its address taken and stays in registers.
        TagReading again = reading;
        outcome = readAgain(outcome, &p, attributesStart, end, &again, memory, blocks);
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

    fillTag(&tag, arena, &scan->attributes, &scan->copies, reading.count, reading.copyBytes, nameStart, nameEnd);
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
