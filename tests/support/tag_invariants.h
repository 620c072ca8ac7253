// What must hold of every tag the scanner hands its handler, whatever the document: checked
// on each tag by the recording handler of the scanner's tests and by the scanner's fuzz target.
#pragma once

#include <cstddef>

#include "links/markup/markup.h"

// The first invariant the tag breaks, as the condition that failed; nullptr when it keeps them all.
// The tag is valid only during the handler's call, so this runs inside it.
const char* brokenTagInvariant(const MarkupTag* tag, const char* document, size_t length);
