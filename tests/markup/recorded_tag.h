// Plain copies of what the scanner hands its handler, comparable after the handler returns.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "markup/markup.h"

struct RecordedAttribute {
  std::string name;
  std::string value;  // up to the first NUL, as every reader of the value sees it
  size_t rawValue;    // offset from the document's first byte
  ptrdiff_t rawValueLength;
};

struct RecordedTag {
  std::string name;
  int isEndTag;
  std::vector<RecordedAttribute> attributes;
  size_t tagStart;
  size_t tagEnd;
};

bool operator==(const RecordedAttribute& a, const RecordedAttribute& b);
bool operator==(const RecordedTag& a, const RecordedTag& b);
std::ostream& operator<<(std::ostream& out, const RecordedAttribute& a);
std::ostream& operator<<(std::ostream& out, const RecordedTag& t);

// Bytes shown as C escapes, so failures name NUL, control and high bytes exactly.
std::string escapeBytes(const std::string& bytes);

// Copies one handed-over tag, checking the arena and position invariants on the way; the
// window holds the document's bytes from windowOffset on.
void recordTag(const MarkupTag* tag, const char* window, size_t windowOffset, size_t documentLength,
               std::vector<RecordedTag>* out);

// Runs the production scanner over an exact-size copy of the document.
std::vector<RecordedTag> scan(const std::string& document);

// Runs the production scanner as a stream: the window ends at each of windowEnds in turn
// (increasing offsets; the document's end closes the list), and keeps only what the scan asks for.
std::vector<RecordedTag> scanInWindows(const std::string& document, const std::vector<size_t>& windowEnds);

// The same with the window growing by blockSize bytes at a time.
std::vector<RecordedTag> scanInBlocks(const std::string& document, size_t blockSize);

// The reference scan of fuzz/reference_markup.h, cut down to what the production scanner is
// compared on, so that the fuzz checks and these tests hold the scanner to one reading of the rules.
std::vector<RecordedTag> referenceScan(const std::string& document);
