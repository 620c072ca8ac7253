// The arena's two halves, for callers that reserve once for several appends.
#pragma once

#include <cstddef>

#include "markup.h"

// Makes room for `needed` bytes from data on, doubling the capacity as often as it
// takes. After it offsets stay valid; data may have moved.
void reserveText(TextArena* arena, size_t needed);

// appendText without growth: the caller has reserved (sliceEnd - sliceStart) + 1
// bytes past arena->length. After it addresses into data stay valid.
void appendReserved(TextArena* arena, const char* sliceStart, const char* sliceEnd, unsigned options);
