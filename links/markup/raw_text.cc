/*
 * Finds where the text of a raw-text element stops by jumping from "<" to "<" until one begins the
 * matching end tag. isRawTextName decides for both public functions which elements count, so they
 * cannot disagree. Nothing at or after end is read.
 */
#include "links/markup/raw_text.h"

#include <cstring>

#include "links/markup/byte_class.h"

namespace {

// The names whose element holds raw text or escapable raw text, by length.
bool isRawTextName(const char* name, size_t n) {
  switch (n) {
    case 3:
      return std::memcmp(name, "xmp", 3) == 0;
    case 5:
      return std::memcmp(name, "style", 5) == 0 || std::memcmp(name, "title", 5) == 0;
    case 6:
      return std::memcmp(name, "script", 6) == 0;
    case 8:
      return std::memcmp(name, "textarea", 8) == 0;
    default:
      return false;
  }
}

bool endsEndTagName(char c) { return asciiWhitespace(c) || c == '/' || c == '>'; }

bool sameNameNoCase(const char* p, const char* lowerName, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Only the document's byte is folded, so lowerName must already be lower case.
    if (kLowerAscii.of[static_cast<unsigned char>(p[i])] != lowerName[i]) return false;
  }
  return true;
}

}  // namespace

bool isRawTextElement(const char* name) { return isRawTextName(name, std::strlen(name)); }

const char* skipRawText(const char* name, const char* text, const char* end) {
  const size_t n = std::strlen(name);
  if (!isRawTextName(name, n)) return text;
  const char* p = text;
  while (p < end) {
    // For "title" n is 5, so a match needs 8 bytes from the "<": "</title" and the byte after it.
    const char* const lt = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
    if (!lt) break;
    // "</", the name, and one byte after it, all before the end.
    if (static_cast<size_t>(end - lt) > n + 2 && lt[1] == '/' && sameNameNoCase(lt + 2, name, n) &&
        endsEndTagName(lt[2 + n])) {
      // The "<" itself is returned so that the caller's scan reads the end tag as a tag.
      return lt;
    }
    p = lt + 1;
  }
  return end;
}
