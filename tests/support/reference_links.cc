/*
 * Works out the expected link lines by walking the tags once in document order. A table says which
 * attributes of a tag hold links, and each one found gives a line with the current base in front.
 * A base tag replaces or extends that base for the tags after it, so the order of the tags
 * matters. End tags are passed over.
 */
#include <cstring>
#include <string>

#include "tests/support/reference_links.h"

namespace {

const char* const kLinkTable[][2] = {
    {"a", "href"},        {"applet", "code"},   {"area", "href"},   {"bgsound", "src"},
    {"body", "background"}, {"embed", "href src"}, {"fig", "src"},   {"frame", "src"},
    {"iframe", "src"},    {"img", "href lowsrc src"}, {"input", "src"}, {"layer", "src"},
    {"link", "href"},     {"object", "data"},   {"overlay", "src"}, {"script", "src"},
    {"table", "background"}, {"td", "background"}, {"th", "background"},
};

std::string lower(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// What every reader of the NUL-terminated copy sees.
std::string cString(const std::string& s) { return s.substr(0, s.find('\0')); }

const char* linkAttributes(const std::string& tagName) {
  for (const auto& row : kLinkTable)
    if (lower(tagName) == row[0]) return row[1];
  return nullptr;
}

}  // namespace

std::string referenceLinks(const std::vector<RecordedTag>& tags, const char* startBase) {
  std::string out;
  // Null and empty differ: with no base "x" prints as "x", with an empty one as "/x".
  bool haveBase = startBase != nullptr;
  std::string base = startBase ? startBase : "";
  for (const RecordedTag& tag : tags) {
    if (tag.isEndTag) continue;
    if (const char* list = linkAttributes(tag.name)) {
      for (const RecordedAttribute& a : tag.attributes) {
        const std::string name = cString(a.name);
        if (std::string(list).find(lower(name)) == std::string::npos) continue;
        const std::string value = cString(a.value);
        if (haveBase) out += value.empty() || value[0] != '/' ? base + "/" : base;
        out += value + "\n";
      }
    } else if (lower(tag.name) == "base") {
      // The slashes are trimmed after this loop even for a base tag without href, so such a tag
      // still shortens a start base that ends in "/".
      for (const RecordedAttribute& a : tag.attributes) {
        if (lower(cString(a.name)) != "href") continue;
        const std::string value = cString(a.value);
        const std::string head = lower(value.substr(0, 8));
        if (head.compare(0, 7, "http://") == 0 || head == "https://" || !haveBase) base = value;
        else if (value[0] == '/') base += value;
        else base += "/" + value;
        haveBase = true;
      }
      while (haveBase && !base.empty() && base.back() == '/') base.pop_back();
    }
  }
  return out;
}
