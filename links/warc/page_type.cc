#include "links/warc/page_type.h"

#include <cstring>

#include "links/common/ascii_case.h"

namespace {

bool httpWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool equalNoCase(const char* p, size_t n, const char* lowerWord) {
  if (std::strlen(lowerWord) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (lowerAscii(p[i]) != lowerWord[i]) return false;
  }
  return true;
}

// The patterns after the leading whitespace, upper case where a letter matches in either case;
// each must be followed by a space or ">".
const char* const kHtmlOpenings[] = {
    "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
    "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};

}  // namespace

MediaType parseMediaType(const char* value, size_t n) {
  MediaType type{nullptr, 0, nullptr, 0};
  size_t i = 0;
  while (i < n && httpWhitespace(value[i])) ++i;
  const size_t from = i;
  while (i < n && value[i] != ';') ++i;
  size_t to = i;
  while (to > from && httpWhitespace(value[to - 1])) --to;
  const char* slash = static_cast<const char*>(std::memchr(value + from, '/', to - from));
  if (slash && slash > value + from && slash + 1 < value + to) {
    type.essence = value + from;
    type.essenceLength = to - from;
  }
  if (i < n) {
    type.parameters = value + i + 1;
    type.parametersLength = n - i - 1;
  }
  return type;
}

bool mediaTypeIs(const MediaType& type, const char* lowerEssence) {
  return type.essence && equalNoCase(type.essence, type.essenceLength, lowerEssence);
}

bool mediaParameter(const MediaType& type, const char* lowerName, const char** value, size_t* n) {
  const char* p = type.parameters;
  const char* const end = p ? p + type.parametersLength : nullptr;
  while (p && p < end) {
    while (p < end && (httpWhitespace(*p) || *p == ';')) ++p;
    const char* name = p;
    while (p < end && *p != '=' && *p != ';') ++p;
    const size_t nameLength = static_cast<size_t>(p - name);
    if (p == end || *p == ';') continue;
    ++p;
    const char* v = p;
    const char* vEnd = nullptr;
    if (p < end && *p == '"') {
      v = ++p;
      while (p < end && *p != '"') ++p;
      vEnd = p;
      while (p < end && *p != ';') ++p;
    } else {
      while (p < end && *p != ';') ++p;
      vEnd = p;
      while (vEnd > v && httpWhitespace(vEnd[-1])) --vEnd;
    }
    if (equalNoCase(name, nameLength, lowerName)) {
      *value = v;
      *n = static_cast<size_t>(vEnd - v);
      return true;
    }
  }
  return false;
}

bool beginsAsHtml(const char* bytes, size_t n) {
  if (n > kSniffedBytes) n = kSniffedBytes;
  size_t s = 0;
  while (s < n && (asciiWhitespace(bytes[s]))) ++s;
  for (const char* pattern : kHtmlOpenings) {
    const size_t length = std::strlen(pattern);
    if (n - s < length + 1) continue;
    bool same = true;
    for (size_t i = 0; i < length && same; ++i) {
      const char c = bytes[s + i];
      same = (pattern[i] >= 'A' && pattern[i] <= 'Z') ? (c & 0xDF) == pattern[i] : c == pattern[i];
    }
    const char after = bytes[s + length];
    if (same && (after == ' ' || after == '>')) return true;
  }
  return false;
}

namespace {

// A type that says nothing: the payload is sniffed.
bool saysNothing(const MediaType& type) {
  return !type.essence || mediaTypeIs(type, "unknown/unknown") || mediaTypeIs(type, "application/unknown") ||
         mediaTypeIs(type, "*/*");
}

bool saysPage(const MediaType& type) {
  return mediaTypeIs(type, "text/html") || mediaTypeIs(type, "application/xhtml+xml");
}

}  // namespace

bool isPage(const char* contentType, size_t contentTypeLength, const char* payload, size_t payloadLength) {
  const MediaType type = contentType ? parseMediaType(contentType, contentTypeLength) : MediaType{};
  return saysNothing(type) ? beginsAsHtml(payload, payloadLength) : saysPage(type);
}

bool mayBePage(const char* contentType, size_t contentTypeLength) {
  const MediaType type = contentType ? parseMediaType(contentType, contentTypeLength) : MediaType{};
  return saysNothing(type) || saysPage(type);
}
