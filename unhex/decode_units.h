// The hot loop: whole units (pair and separator) decoded straight from the input block.
#pragma once

#include <apr.h>

#include "unhex/vector_paths.h"

// Decodes `units` units of three characters at `text` into `units` bytes at `bytes`.
void decodeUnits(const unsigned char* text, apr_size_t units, unsigned char* bytes);

// The same on the paths given, which this CPU must be able to run: so that each can be tried.
void decodeUnitsOn(const VectorPaths& paths, const unsigned char* text, apr_size_t units, unsigned char* bytes);

// The same, one unit at a time: what the fast path is checked against.
void decodeUnitsPlain(const unsigned char* text, apr_size_t units, unsigned char* bytes);
