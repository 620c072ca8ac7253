// The production scanner run with the recording handler of this binary.
#pragma once

#include <string>
#include <vector>

#include "tests/support/recorded_tag.h"

// Every tag the scanner reports over an exact-size copy of the document, each checked
// against the tag invariants as it is handed over.
std::vector<RecordedTag> scan(const std::string& document);

// The same with ScanOptions.
std::vector<RecordedTag> scanWithOptions(const std::string& document, unsigned scanOptions);

// The same scan as a stream: the window ends at each of windowEnds in turn (increasing
// offsets; the document's end closes the list), and keeps only what the scan asks for.
std::vector<RecordedTag> scanInWindows(const std::string& document, const std::vector<size_t>& windowEnds,
                                       unsigned scanOptions = 0);

// The same with the window growing by blockSize bytes at a time.
std::vector<RecordedTag> scanInBlocks(const std::string& document, size_t blockSize, unsigned scanOptions = 0);
