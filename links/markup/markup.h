// The tolerant tag scanner of qvlinks and the records it hands to its handler.
#pragma once

#include <cstddef>

struct ExtractContext;

// One attribute of a start tag. name and value are set only once the tag is
// complete; until then the scanner knows the attribute by its raw positions.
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

// One complete tag. Everything it leads to is valid only during the one call
// of reportLinks that receives it.
struct MarkupTag {
  const char* name;         // lower-cased copy, always at arena offset 0
  int isEndTag;
  ptrdiff_t attributeCount;
  MarkupAttribute* attributes;
  const char* tagStart;     // the "<"
  const char* tagEnd;       // the byte after the ">"
};

// Consecutive NUL-terminated strings addressed by offset: any append may move
// data, so callers keep offsets and turn them into addresses after the last append.
struct TextArena {
  char* data;
  size_t capacity;
  size_t length;
  int onHeap;  // 0 while data is the owner's block, 1 once it is heap memory of our own
};

enum TextOptions : unsigned {
  Lowercase = 1,
  DecodeReferences = 2,
};

// Starts an arena in the owner's block, which must outlive the arena.
void initTextArena(TextArena* arena, char* ownerBlock, size_t ownerBlockSize);

// Appends [sliceStart, sliceEnd) plus a NUL at offset arena->length. After it every
// offset stays valid; addresses into data do not.
void appendText(TextArena* arena, const char* sliceStart, const char* sliceEnd, unsigned options);

// Frees heap storage, if any. The arena must be initialised again before reuse.
void releaseTextArena(TextArena* arena);

// Decodes the reference whose "&" is at *position: its character (1 to 127), with
// *position moved past it and one ";" after it; or -1 with *position unchanged.
int decodeCharRef(const char** position, const char* sliceEnd);

// Scans the document and calls reportLinks once per complete tag, in document order.
void scanMarkup(ExtractContext* context, const char* document, size_t length);

enum ScanOptions : unsigned {
  SkipRawText = 1,  // the text of script, style, textarea, title and xmp is not searched for tags
};

// scanMarkup with ScanOptions. A second entry rather than a field of the context: the
// scanner knows nothing of what a context holds (each program that links it has its own).
void scanMarkupWithOptions(ExtractContext* context, const char* document, size_t length, unsigned scanOptions);

// The position right after the first "-->" at or after start, or nullptr if there is none.
const char* skipComment(const char* start, const char* end);

// For the "!" of "<!": right after the declaration's ">", or right after the "!" when it fails.
const char* skipDeclaration(const char* bang, const char* end);

// The tag handler: scanMarkup calls it directly; the program linking the scanner defines it.
void reportLinks(const MarkupTag* tag, ExtractContext* context);
