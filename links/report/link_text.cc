/*
 * Grows a reusable heap block by doubling, so that repeated growth seldom reallocates, and exits
 * when memory runs out.
 */
#include "links/report/link_text.h"

#include <cstdint>
#include <cstdlib>

#include "links/common/out_of_memory.h"

char* reserveLinkText(LinkText* text, size_t n) {
  // Below this bound neither n + 1 nor the doubling can wrap around.
  if (n >= SIZE_MAX / 2) exitOutOfMemory();
  if (n + 1 > text->capacity) {
    size_t capacity = text->capacity ? text->capacity : 256;
    while (capacity < n + 1) capacity *= 2;
    char* grown = static_cast<char*>(std::realloc(text->bytes, capacity));
    if (!grown) exitOutOfMemory();
    text->bytes = grown;
    text->capacity = capacity;
  }
  return text->bytes;
}

void releaseLinkText(LinkText* text) {
  std::free(text->bytes);
  *text = LinkText{nullptr, 0, 0};
}
