// Under -R, the links that come before the document's first base tag wait for it: their
// records are kept here, in document order, until the base is known.
#pragma once

#include <cstddef>

struct WaitingLinks {
  char* bytes;  // heap memory: the file name, then each record's fields, one after another
  size_t used;
  size_t capacity;
};

struct WaitingLink {
  size_t line;
  const char* tagName;
  const char* attribute;
  const char* value;  // the value as found, before the whitespace rule; length bytes
  size_t length;
};

// Keeps one record. The file name is copied with the first record of each document.
void addWaitingLink(WaitingLinks* waiting, const char* fileName, const WaitingLink& link);

bool hasWaitingLinks(const WaitingLinks* waiting);

// The file name the records were kept under.
const char* waitingFileName(const WaitingLinks* waiting);

// The record at *offset (start from 0), moving *offset past it; false past the last.
// The strings point into waiting and stay valid until clearWaitingLinks.
bool nextWaitingLink(const WaitingLinks* waiting, size_t* offset, WaitingLink* link);

// Forgets the records, keeping the memory for the next document.
void clearWaitingLinks(WaitingLinks* waiting);

void releaseWaitingLinks(WaitingLinks* waiting);
