// The checks that the fuzz targets run on every input, shared with the replay of
// the committed corpora in the normal test suite. A failed check aborts.
#pragma once

#include <cstddef>
#include <cstdint>

// Scans the input as a document and compares every tag with the plainly written rules.
void checkScanner(const uint8_t* data, size_t size);

// Scans the input with the blocks' masks of the chosen path and of the plain twin, whole and
// through windows of 1, 7 and 64 bytes, which must give the same tags.
void checkStructure(const uint8_t* data, size_t size);

// Reads the input as a series of appends to one arena, and every "&" in them as a reference.
void checkTextArena(const uint8_t* data, size_t size);

// Decodes the input as qvunhex would, in pieces and with ends of input it chooses itself, and
// in every mode: read whole and in pieces, against the plain rules of each.
void checkUnhex(const uint8_t* data, size_t size);

// Reports one tag with the input's option bits, base and values, and checks that each
// link is one well-formed record. Links the real reportLinks: a binary of its own.
void checkLinkRecords(const uint8_t* data, size_t size);

// Parses the input as a URL against a base it picks, and checks that what is written reads
// back as itself and that the fast path agrees with the whole parse.
void checkUrl(const uint8_t* data, size_t size);

// Scans the input (its first byte the options and the window's block) with the browser
// tokenizer as one window and through windows, which must give the same tags. Links its
// own reportLinks: a binary of its own.
void checkBrowserTokenizer(const uint8_t* data, size_t size);

// Reads the input as a web archive, whole, in pieces and cut short, and compares the readings.
// Links the real reportLinks too.
void checkWarcRecords(const uint8_t* data, size_t size);

// Names the input in the message of a failed check.
void setCheckedInputName(const char* name);

[[noreturn]] void checkFailed(const char* condition, const char* file, int line);

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : checkFailed(#condition, __FILE__, __LINE__))
