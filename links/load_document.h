#pragma once

#include <apr_file_io.h>

#include <cstddef>

struct Document {
  char* bytes;  // owned by the caller, who releases it with releaseDocument
  size_t length;
  size_t capacity;
  bool mapped;  // an anonymous mapping rather than heap memory
};

// Reads the open file to its end. The size the file reports only sizes the first
// block: pipes, FIFOs and process substitutions report none and are read whole too.
// On failure nothing is left to release.
apr_status_t loadDocument(apr_file_t* file, Document* document);

void releaseDocument(Document* document);
