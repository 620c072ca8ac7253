#include "links/report/link_table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// A name a row's list holds, found where a page writes it, is written as the list's bytes:
// what its lower-cased copy would be only while the lists are lower case.
constexpr bool listsInLowerCase() {
  for (const LinkRow& row : kLinkRows) {
    for (const char* p = row.attributes; *p; ++p) {
      if (*p != ' ' && (*p < 'a' || *p > 'z')) return false;
    }
  }
  return true;
}
static_assert(listsInLowerCase(), "the rows' attribute lists must be lower-case words");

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

// containsNoCaseSpan's loop again rather than its caller: a plain run's copy stays where its
// one caller has it.

const char* findNoCaseSpan(const char* list, const char* name, size_t n) {
  if (n == 0) return list;
  const char first = lowerAscii(name[0]);
  for (const char* start = list; *start; ++start) {
    if (lowerAscii(*start) != first) continue;
    size_t k = 1;
    while (k < n && start[k] && lowerAscii(start[k]) == lowerAscii(name[k])) ++k;
    if (k == n) return start;
  }
  return nullptr;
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

namespace {

// Start tags that may stand in a head: any other one ends it, as a browser's parser closes
// the head at it.
constexpr const char* kHeadTags[] = {"html",  "head",     "base",     "basefont", "bgsound", "link",    "meta",
                                     "title", "noscript", "noframes", "style",    "script",  "template"};

// End tags that close the head; a browser ignores the others there.
constexpr const char* kHeadEndTags[] = {"head", "body", "html", "br"};

constexpr size_t textLength(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

constexpr bool sameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

constexpr size_t kMostNamedTags = 64;

// One name any of the tables above holds, with all they say of it: its row as it matches
// exactly, and as it matches in ASCII case alone.
struct NamedTag {
  TagNameRow exact;
  TagNameRow folded;
};

// The names sorted by first letter and length, and for each letter a-z and length below 32
// the stretch of them of that shape: a name is compared with one or two at most. For each
// letter, the lengths it has, so that most names are turned away before any comparison.
struct NamedTags {
  size_t count;
  NamedTag tags[kMostNamedTags];
  uint32_t lengths[26];
  uint8_t begin[26][32];
  uint8_t end[26][32];
};

constexpr size_t namedTagIndex(NamedTags& t, const char* name) {
  for (size_t i = 0; i < t.count; ++i) {
    if (sameText(t.tags[i].exact.name, name)) return i;
  }
  TagNameRow& row = t.tags[t.count].exact;
  row.name = name;
  row.nameLength = textLength(name);
  return t.count++;
}

constexpr void splitWords(TagNameRow& row) {
  for (const char* b = row.linkAttributes; *b; ++b) row.listBytes |= uint32_t{1} << (*b == ' ' ? 26 : *b - 'a');
  const char* p = row.linkAttributes;
  while (*p && row.wordCount < 3) {
    while (*p == ' ') ++p;
    if (!*p) break;
    const char* const word = p;
    while (*p && *p != ' ') ++p;
    row.words[row.wordCount] = word;
    row.wordLengths[row.wordCount] = static_cast<size_t>(p - word);
    ++row.wordCount;
  }
}

constexpr NamedTags makeNamedTags() {
  NamedTags t{};
  for (const LinkRow& row : kLinkRows) {
    TagNameRow& named = t.tags[namedTagIndex(t, row.tag)].exact;
    named.linkAttributes = row.attributes;
    named.linkAttributesLength = textLength(row.attributes);
    splitWords(named);
  }
  for (size_t r = 0; r < kAddedRowCount; ++r) {
    TagNameRow& named = t.tags[namedTagIndex(t, kAddedLinkRows[r].tag)].exact;
    if (named.addedCount == 0) named.added = &kAddedLinkRows[r];
    ++named.addedCount;
  }
  for (const char* name : kHeadTags) t.tags[namedTagIndex(t, name)].exact.facts |= StandsInHeadName;
  for (const char* name : kHeadEndTags) t.tags[namedTagIndex(t, name)].exact.facts |= EndsHeadName;
  t.tags[namedTagIndex(t, "base")].exact.facts |= BaseTagName;
  t.tags[namedTagIndex(t, "template")].exact.facts |= TemplateTagName;
  for (size_t i = 0; i < t.count; ++i) {
    t.tags[i].folded = t.tags[i].exact;
    t.tags[i].folded.added = nullptr;
    t.tags[i].folded.addedCount = 0;
  }
  for (size_t i = 1; i < t.count; ++i) {
    for (size_t j = i; j > 0; --j) {
      const TagNameRow& a = t.tags[j - 1].exact;
      const TagNameRow& b = t.tags[j].exact;
      if (a.name[0] < b.name[0] || (a.name[0] == b.name[0] && a.nameLength <= b.nameLength)) break;
      const NamedTag moved = t.tags[j];
      t.tags[j] = t.tags[j - 1];
      t.tags[j - 1] = moved;
    }
  }
  for (size_t i = t.count; i-- > 0;) {
    const TagNameRow& tag = t.tags[i].exact;
    const size_t letter = static_cast<size_t>(tag.name[0] - 'a');
    t.lengths[letter] |= uint32_t{1} << tag.nameLength;
    if (t.end[letter][tag.nameLength] == 0) t.end[letter][tag.nameLength] = static_cast<uint8_t>(i + 1);
    t.begin[letter][tag.nameLength] = static_cast<uint8_t>(i);
  }
  return t;
}

constexpr bool namesFitShapes() {
  for (const LinkRow& row : kLinkRows) {
    if (row.tag[0] < 'a' || row.tag[0] > 'z' || textLength(row.tag) >= 32) return false;
  }
  for (const AddedLinkRow& row : kAddedLinkRows) {
    if (row.tag[0] < 'a' || row.tag[0] > 'z' || textLength(row.tag) >= 32) return false;
  }
  return sizeof kLinkRows / sizeof kLinkRows[0] + kAddedRowCount + 13 + 4 + 2 <= kMostNamedTags;
}
static_assert(namesFitShapes(), "every name needs a letter a-z, fewer than 32 bytes, and a place in NamedTags");

constexpr NamedTags kNamedTags = makeNamedTags();

constexpr TagNameRow kNoRow{};

constexpr bool wordsFitRows() {
  for (const LinkRow& row : kLinkRows) {
    size_t words = 0;
    for (const char* p = row.attributes; *p; ++p) {
      if (*p != ' ' && (p == row.attributes || p[-1] == ' ')) ++words;
    }
    if (words > 3) return false;
  }
  return true;
}
static_assert(wordsFitRows(), "a row's list has room for three words");

}  // namespace

const TagNameRow& tagNameRowOf(const char* name) {
  const unsigned letter = static_cast<unsigned>(static_cast<unsigned char>(lowerAscii(name[0]))) - 'a';
  if (letter >= 26) return kNoRow;
  const uint32_t lengths = kNamedTags.lengths[letter];
  if (!lengths) return kNoRow;
  size_t n = 1;
  while (n < 32 && name[n]) ++n;
  if (n >= 32 || !((lengths >> n) & 1)) return kNoRow;
  for (size_t i = kNamedTags.begin[letter][n]; i < kNamedTags.end[letter][n]; ++i) {
    const NamedTag& tag = kNamedTags.tags[i];
    const char* const row = tag.exact.name;
    size_t k = 0;
    while (k < n && name[k] == row[k]) ++k;
    if (k == n) return tag.exact;
    // The link table's rows and the facts ignore ASCII case; the added rows match exactly.
    while (k < n && lowerAscii(name[k]) == row[k]) ++k;
    if (k == n) return tag.folded;
  }
  return kNoRow;
}

const char* searchLinkRow(const TagNameRow& row, const char* name, size_t n, size_t* length) {
  // A name the list holds is no longer than it, and made of its bytes: most others are turned
  // away at a byte the list lacks, before any search.
  size_t k = 0;
  for (; n == SIZE_MAX ? name[k] != '\0' : k < n; ++k) {
    if (k == row.linkAttributesLength) return nullptr;
    const char c = lowerAscii(name[k]);
    const unsigned bit = c == ' ' ? 26u : static_cast<unsigned>(static_cast<unsigned char>(c)) - 'a';
    if (bit > 26 || !((row.listBytes >> bit) & 1)) return nullptr;
  }
  const char* const found = findNoCaseSpan(row.linkAttributes, name, k);
  if (found) *length = k;
  return found;
}
