#include "links/report/link_table.h"

#include <cstddef>
#include <cstdint>

#include "links/common/ascii_case.h"

namespace {

struct LinkRow {
  const char* tag;
  const char* attributes;
};

constexpr LinkRow kLinkRows[] = {
    {"a", "href"},           {"applet", "code"},   {"area", "href"},      {"bgsound", "src"},
    {"body", "background"},  {"embed", "href src"}, {"fig", "src"},       {"frame", "src"},
    {"iframe", "src"},       {"img", "href lowsrc src"}, {"input", "src"}, {"layer", "src"},
    {"link", "href"},        {"object", "data"},   {"overlay", "src"},    {"script", "src"},
    {"table", "background"}, {"td", "background"}, {"th", "background"},
};

// For each first letter, the lengths (1 to 31) of the rows' tag names that begin with it.
struct FirstLetterLengths {
  uint32_t lengths[256];
};

constexpr FirstLetterLengths makeFirstLetterLengths() {
  FirstLetterLengths f{};
  for (const LinkRow& row : kLinkRows) {
    size_t n = 0;
    while (row.tag[n]) ++n;
    f.lengths[static_cast<unsigned char>(row.tag[0])] |= uint32_t{1} << n;
  }
  return f;
}

constexpr FirstLetterLengths kFirstLetterLengths = makeFirstLetterLengths();

// The URL-valued attributes of HTML's attribute index that kLinkRows lacks, by tag.
constexpr AddedLinkRow kAddedLinkRows[] = {
    {"a", "ping", LinkList},             {"area", "ping", LinkList},         {"audio", "src", OneLink},
    {"blockquote", "cite", OneLink},     {"button", "formaction", OneLink},  {"del", "cite", OneLink},
    {"form", "action", OneLink},         {"html", "manifest", OneLink},      {"img", "srcset", CandidateList},
    {"input", "formaction", OneLink},    {"ins", "cite", OneLink},           {"link", "imagesrcset", CandidateList},
    {"meta", "content", RefreshTarget},  {"q", "cite", OneLink},             {"source", "src", OneLink},
    {"source", "srcset", CandidateList}, {"track", "src", OneLink},          {"video", "poster", OneLink},
    {"video", "src", OneLink},
};

constexpr size_t kAddedRowCount = sizeof kAddedLinkRows / sizeof kAddedLinkRows[0];

// For each first letter, the stretch of kAddedLinkRows (sorted by tag) whose tags begin with it:
// most tags of a page are settled by one load instead of a string comparison per row.
struct FirstLetterRows {
  uint8_t begin[256];
  uint8_t end[256];
};

constexpr FirstLetterRows makeFirstLetterRows() {
  FirstLetterRows f{};
  for (size_t i = kAddedRowCount; i-- > 0;) {
    const auto c = static_cast<unsigned char>(kAddedLinkRows[i].tag[0]);
    if (f.end[c] == 0) f.end[c] = static_cast<uint8_t>(i + 1);
    f.begin[c] = static_cast<uint8_t>(i);
  }
  return f;
}

constexpr bool addedRowsSorted() {
  for (size_t i = 1; i < kAddedRowCount; ++i) {
    const char* a = kAddedLinkRows[i - 1].tag;
    const char* b = kAddedLinkRows[i].tag;
    while (*a && *a == *b) ++a, ++b;
    if (static_cast<unsigned char>(*a) > static_cast<unsigned char>(*b)) return false;
  }
  return true;
}
static_assert(addedRowsSorted(), "the first-letter stretches need kAddedLinkRows sorted by tag");

constexpr FirstLetterRows kFirstLetterRows = makeFirstLetterRows();

constexpr size_t kLinkRowCount = sizeof kLinkRows / sizeof kLinkRows[0];

// The same stretches for the link table's rows, which are written in order of their tags.
constexpr FirstLetterRows makeLinkRowsByLetter() {
  FirstLetterRows f{};
  for (size_t i = kLinkRowCount; i-- > 0;) {
    const auto c = static_cast<unsigned char>(kLinkRows[i].tag[0]);
    if (f.end[c] == 0) f.end[c] = static_cast<uint8_t>(i + 1);
    f.begin[c] = static_cast<uint8_t>(i);
  }
  return f;
}

constexpr bool linkRowsSorted() {
  for (size_t i = 1; i < kLinkRowCount; ++i) {
    const char* a = kLinkRows[i - 1].tag;
    const char* b = kLinkRows[i].tag;
    while (*a && *a == *b) ++a, ++b;
    if (static_cast<unsigned char>(*a) > static_cast<unsigned char>(*b)) return false;
  }
  return true;
}
static_assert(linkRowsSorted(), "the first-letter stretches need kLinkRows sorted by tag");

constexpr FirstLetterRows kLinkRowsByLetter = makeLinkRowsByLetter();

}  // namespace

bool mayBeLinkTag(const char* name) {
  const uint32_t lengths = kFirstLetterLengths.lengths[static_cast<unsigned char>(lowerAscii(name[0]))];
  if (!lengths) return false;
  size_t n = 1;
  while (name[n] && n < 32) ++n;
  return n < 32 && ((lengths >> n) & 1) != 0;
}

const char* linkAttributesOf(const char* name) {
  if (!mayBeLinkTag(name)) return nullptr;
  // Only the one to three rows of the name's first letter are compared.
  const auto first = static_cast<unsigned char>(lowerAscii(name[0]));
  for (size_t i = kLinkRowsByLetter.begin[first]; i < kLinkRowsByLetter.end[first]; ++i) {
    const char* const tag = kLinkRows[i].tag;
    // A byte loop: the name was written a moment ago a byte at a time, and a wide load of it would wait.
    size_t k = 0;
    while (tag[k] && tag[k] == lowerAscii(name[k])) ++k;
    if (tag[k] == name[k]) return kLinkRows[i].attributes;
  }
  return nullptr;
}

apr_table_t* makeLinkTable(apr_pool_t* pool) {
  apr_table_t* table = apr_table_make(pool, 10);
  for (const LinkRow& row : kLinkRows) apr_table_add(table, row.tag, row.attributes);
  return table;
}

int containsNoCase(const char* list, const char* name) {
  // The same answer as strstr on two lower-cased copies, without making the copies:
  // only where the first letter matches is the rest compared.
  const char first = lowerAscii(name[0]);
  if (first == '\0') return 1;
  for (const char* start = list; *start; ++start) {
    if (lowerAscii(*start) != first) continue;
    const char* l = start + 1;
    const char* n = name + 1;
    while (*n && lowerAscii(*l) == lowerAscii(*n)) {
      ++l;
      ++n;
    }
    if (!*n) return 1;
  }
  return 0;
}

int containsNoCaseSpan(const char* list, const char* name, size_t n) {
  if (n == 0) return 1;
  const char first = lowerAscii(name[0]);
  for (const char* start = list; *start; ++start) {
    if (lowerAscii(*start) != first) continue;
    size_t k = 1;
    while (k < n && start[k] && lowerAscii(start[k]) == lowerAscii(name[k])) ++k;
    if (k == n) return 1;
  }
  return 0;
}

namespace {

// Tag names are a few bytes: a byte loop is done before a call to strcmp has set up.
bool sameName(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace

const AddedLinkRow* findAddedLinkRows(const char* tag, size_t* count) {
  const auto first = static_cast<unsigned char>(tag[0]);
  const size_t end = kFirstLetterRows.end[first];
  for (size_t i = kFirstLetterRows.begin[first]; i < end; ++i) {
    if (!sameName(kAddedLinkRows[i].tag, tag)) continue;
    size_t n = 1;
    while (i + n < end && sameName(kAddedLinkRows[i + n].tag, tag)) ++n;
    *count = n;
    return &kAddedLinkRows[i];
  }
  *count = 0;
  return nullptr;
}

bool linkTableRow(size_t i, const char** tag, const char** attributes) {
  if (i >= sizeof kLinkRows / sizeof kLinkRows[0]) return false;
  *tag = kLinkRows[i].tag;
  *attributes = kLinkRows[i].attributes;
  return true;
}

const AddedLinkRow* addedLinkRowAt(size_t i) { return i < kAddedRowCount ? &kAddedLinkRows[i] : nullptr; }
