#pragma once

#include <apr_file_io.h>

#include <cstddef>

struct Document {
  char* bytes;  // heap block, owned by the caller until the process ends
  size_t length;
};

// Reads the open file to its end. The size the file reports only sizes the first
// block: pipes, FIFOs and process substitutions report none and are read whole too.
apr_status_t loadDocument(apr_file_t* file, Document* document);
