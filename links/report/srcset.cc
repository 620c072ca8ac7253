#include "links/report/srcset.h"

#include "links/common/ascii_case.h"

namespace {

// A candidate's first steps, the same in both readings: the separators before it skipped,
// its URL up to white space, the URL's trailing commas dropped. False at the list's end.
// *p ends past the URL; a URL that ended in commas ends its candidate, with no descriptors.
bool readCandidateUrl(const char** p, const char* end, const char** url, const char** urlEnd, bool* endedByCommas) {
  const char* at = *p;
  while (at < end && (asciiWhitespace(*at) || *at == ',')) ++at;
  *p = at;
  if (at == end) return false;
  // The first byte is neither whitespace nor a comma, so the URL is never empty.
  *url = at;
  while (at < end && !asciiWhitespace(*at)) ++at;
  *p = at;
  const char* last = at;
  *endedByCommas = last[-1] == ',';
  while (last[-1] == ',') --last;
  *urlEnd = last;
  return true;
}

}  // namespace

bool nextSrcsetCandidate(const char** position, const char* end, SrcsetCandidate* candidate) {
  const char* p = *position;
  const char* url;
  const char* urlEnd;
  bool endedByCommas;
  if (!readCandidateUrl(&p, end, &url, &urlEnd, &endedByCommas)) {
    *position = p;
    return false;
  }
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

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A valid non-negative integer: one or more ASCII digits. Whether any is not 0.
bool validInteger(const char* p, const char* end, bool* nonZero) {
  if (p == end) return false;
  *nonZero = false;
  for (; p < end; ++p) {
    if (!isDigit(*p)) return false;
    if (*p != '0') *nonZero = true;
  }
  return true;
}

// A valid floating-point number: "-"?, digits, "." and digits, or both, then perhaps an
// exponent. Whether its value is below 0: a "-" before a digit that is not 0.
bool validFloat(const char* p, const char* end, bool* negative) {
  const bool minus = p < end && *p == '-';
  if (minus) ++p;
  bool digits = false;
  bool nonZero = false;
  for (; p < end && isDigit(*p); ++p) {
    digits = true;
    nonZero |= *p != '0';
  }
  if (p < end && *p == '.') {
    ++p;
    bool fraction = false;
    for (; p < end && isDigit(*p); ++p) {
      fraction = true;
      nonZero |= *p != '0';
    }
    if (!fraction) return false;
    digits = true;
  }
  if (!digits) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '-' || *p == '+')) ++p;
    if (p == end || !isDigit(*p)) return false;
    while (p < end && isDigit(*p)) ++p;
  }
  *negative = minus && nonZero;
  return p == end;
}

// The descriptors seen so far of one candidate: each at most once, and in a combination
// the standard allows.
struct Descriptors {
  bool width;
  bool density;
  bool height;
  bool error;
};

void parseDescriptor(const char* p, const char* end, Descriptors* d) {
  const char unit = end - p >= 2 ? end[-1] : '\0';
  bool flag = false;
  if (unit == 'w' && validInteger(p, end - 1, &flag)) {
    if (d->width || d->density || !flag) d->error = true;
    d->width = true;
  } else if (unit == 'x' && validFloat(p, end - 1, &flag)) {
    if (d->width || d->density || d->height || flag) d->error = true;
    d->density = true;
  } else if (unit == 'h' && validInteger(p, end - 1, &flag)) {
    if (d->height || d->density || !flag) d->error = true;
    d->height = true;
  } else {
    d->error = true;
  }
}

// The descriptor tokenizer from p: each descriptor checked as it ends. Returns where the
// candidate ends, past its comma.
const char* readDescriptors(const char* p, const char* end, Descriptors* d) {
  while (p < end && asciiWhitespace(*p)) ++p;
  const char* start = p;
  bool inParens = false;
  for (; p < end; ++p) {
    const char c = *p;
    if (inParens) {
      inParens = c != ')';
    } else if (asciiWhitespace(c)) {
      if (p > start) parseDescriptor(start, p, d);
      while (p + 1 < end && asciiWhitespace(p[1])) ++p;
      start = p + 1;
    } else if (c == ',') {
      if (p > start) parseDescriptor(start, p, d);
      return p + 1;
    } else if (c == '(') {
      inParens = true;
    }
  }
  if (p > start) parseDescriptor(start, p, d);
  return end;
}

}  // namespace

bool nextValidSrcsetCandidate(const char** position, const char* end, SrcsetCandidate* candidate) {
  for (;;) {
    const char* p = *position;
    const char* url;
    const char* urlEnd;
    bool endedByCommas;
    if (!readCandidateUrl(&p, end, &url, &urlEnd, &endedByCommas)) {
      *position = p;
      return false;
    }
    Descriptors d{false, false, false, false};
    if (!endedByCommas) p = readDescriptors(p, end, &d);
    *position = p;
    if (d.height && !d.width) d.error = true;
    if (d.error) continue;
    *candidate = SrcsetCandidate{url, static_cast<size_t>(urlEnd - url)};
    return true;
  }
}
