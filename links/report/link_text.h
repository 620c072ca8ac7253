// A growing byte block for a link being built: reused for every link of a run.
#pragma once

#include <cstddef>

struct LinkText {
  char* bytes;  // heap memory, or null before the first use
  size_t length;
  size_t capacity;
};

// Room for at least n bytes and a NUL; the contents are kept.
char* reserveLinkText(LinkText* text, size_t n);

void releaseLinkText(LinkText* text);
