// The text of script, style, textarea, title and xmp elements, which a browser reads
// as text up to the element's end tag: markup inside it is no markup.
#pragma once

#include <cstddef>

// For a complete start tag named name (lower case), with text starting after its ">":
// the "<" of the first "</" + name (any case) followed by tab, line feed, form feed,
// carriage return, space, "/" or ">", so that the scan goes on at that end tag; the
// end when there is none (the rest is the element's text); text itself for any other name.
const char* skipRawText(const char* name, const char* text, const char* end);

// Whether a start tag named name (lower case) opens such an element.
bool isRawTextElement(const char* name);
