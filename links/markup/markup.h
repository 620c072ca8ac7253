// The tolerant tag scanner of qvlinks and the records it hands to its handler.
#pragma once

#include <cstddef>

#include "links/markup/scan_memory.h"
#include "links/markup/tag_blocks.h"
#include "links/markup/text_arena.h"

struct LinkReporter;

// One attribute of a start tag. name and value are set only once the tag's copies are made
// (copyAttributes); until then the attribute is known by its raw positions.
struct MarkupAttribute {
  const char* name;         // lower-cased copy in the arena
  const char* value;        // decoded copy in the arena (the name again when written without "=")
  const char* rawValue;     // the opening quote, the value's first byte, or the name without a value
  ptrdiff_t rawValueLength;
  size_t nameOffset;
  size_t valueOffset;
  const char* rawName;      // where the name is written in the document
  size_t rawNameLength;
};

struct AttributeCopies;
struct TagNameRow;

// One complete tag. Everything it leads to is valid only during the one call
// of reportLinks that receives it.
struct MarkupTag {
  const char* name;         // lower-cased copy, always at arena offset 0
  int isEndTag;
  ptrdiff_t attributeCount;
  MarkupAttribute* attributes;
  const char* tagStart;     // the "<"
  const char* tagEnd;       // the byte after the ">"
  // The default scanner's: the attributes' names and values are copied only when a handler
  // asks (copyAttributes), as most tags of a page carry no link. Null when they are made.
  AttributeCopies* copies;
  // The link table's row for the name as reported (links/report/link_table.h), where the
  // reader looked it up already; null, and the reporter looks it up.
  const TagNameRow* row = nullptr;
};

// The copies a tag's attributes still wait for: what the scanner knows to make them.
struct AttributeCopies {
  TextArena* arena;
  size_t count;
  bool made;
};

// Makes the names (lower-cased) and values (references decoded) of the tag's attributes,
// once; every reader of an attribute's name or value calls it first. Nothing for a tag whose
// copies are made. Addresses into the arena taken before it stay valid: room was kept.
void copyAttributes(const MarkupTag* tag);

// The value of attribute i as its copy reads, up to its first NUL, without a copy where
// decoding changes none of those bytes: *length bytes at the returned address, in the window
// or in the copies. Null when only a copy can give it (a reference before the first NUL, or
// a name written without a value, which reads as the lower-cased name): copyAttributes then.
const char* attributeValueInPlace(const MarkupTag* tag, size_t i, size_t* length);

// Decodes the reference whose "&" is at *position: its character (1 to 127), with
// *position moved past it and one ";" after it; or -1 with *position unchanged.
int decodeCharRef(const char** position, const char* sliceEnd);

// Scans the document and calls reportLinks once per complete tag, in document order.
void scanMarkup(LinkReporter* reporter, const char* document, size_t length);

enum ScanOptions : unsigned {
  SkipRawText = 1,    // the text of script, style, textarea, title and xmp is not searched for tags
  ReadAsBrowser = 2,  // -b: the driver reads the document with the HTML Standard's tokenizer instead
};

// scanMarkup with ScanOptions. A second entry rather than a field of the reporter: the
// scanner knows nothing of what a reporter holds (each program that links it has its own).
// Both scan the whole document as one window of the streaming scan below.
void scanMarkupWithOptions(LinkReporter* reporter, const char* document, size_t length, unsigned scanOptions);

// A scan that reads its document a window at a time, giving the same calls of reportLinks
// as scanMarkup on the whole. It holds addresses of its own blocks: begun, it stays put.
struct MarkupScan {
  const char* resume;  // where the next window's scan begins
  unsigned options;    // ScanOptions
  // The raw-text element whose end tag the window cut the search for, or an empty name.
  char rawTextName[16];
  // The block being stepped through. Its path is the chosen one; a check may set another
  // right after beginMarkupScan, to hold the paths against each other.
  TagBlocks blocks;
  ScanMemory memory;
  TextArena arena;
  AttributeCopies copies;
  AttributeArray attributes;
  MarkupAttribute ownAttributes[8];
  char ownText[256];
};

// `window` is where the document's first byte lies; scanOptions are ScanOptions.
void beginMarkupScan(MarkupScan* scan, const char* window, unsigned scanOptions);

// Scans on from scan->resume up to end, the end of what the window holds; `final` once
// that is the document's end. Returns the first byte the scan may still come back to:
// the window must keep it and everything after it (moveMarkupScan), and may drop the rest.
const char* scanWindow(MarkupScan* scan, LinkReporter* reporter, const char* end, bool final);

// The window's bytes from `from` on now lie at `to`, `from` being what scanWindow returned
// or later.
void moveMarkupScan(MarkupScan* scan, const char* from, const char* to);

void endMarkupScan(MarkupScan* scan);

// The position right after the first "-->" at or after start, or nullptr if there is none.
const char* skipComment(const char* start, const char* end);

// For the "!" of "<!": right after the declaration's ">", or right after the "!" when it fails.
const char* skipDeclaration(const char* bang, const char* end);

// The tag handler: scanMarkup calls it directly; the program linking the scanner defines it.
void reportLinks(const MarkupTag* tag, LinkReporter* reporter);
