#include "links/report/srcset.h"

#include "links/common/ascii_case.h"

bool nextSrcsetCandidate(const char** position, const char* end, SrcsetCandidate* candidate) {
  const char* p = *position;
  while (p < end && (asciiWhitespace(*p) || *p == ',')) ++p;
  if (p == end) {
    *position = p;
    return false;
  }
  // The first byte is neither whitespace nor a comma, so the URL is never empty.
  const char* const url = p;
  while (p < end && !asciiWhitespace(*p)) ++p;
  const char* urlEnd = p;
  const bool endedByCommas = urlEnd[-1] == ',';
  while (urlEnd[-1] == ',') --urlEnd;
  if (!endedByCommas) {
    // Descriptors: up to a comma outside parentheses, which is consumed.
    bool inParens = false;
    while (p < end) {
      const char c = *p++;
      if (inParens) {
        inParens = c != ')';
      } else if (c == '(') {
        inParens = true;
      } else if (c == ',') {
        break;
      }
    }
  }
  *position = p;
  *candidate = SrcsetCandidate{url, static_cast<size_t>(urlEnd - url)};
  return true;
}
