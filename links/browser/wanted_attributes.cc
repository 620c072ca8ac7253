#include "links/browser/wanted_attributes.h"

#include <cstdint>
#include <cstring>

#include "links/markup/byte_class.h"
#include "links/report/link_table.h"

namespace {

constexpr size_t kMostTags = 64;

struct WantedTag {
  const char* tag;
  size_t length;
  WantedNames names;
};

struct WantedTable {
  size_t count;
  WantedTag tags[kMostTags];
  unsigned char firstOfShape[26][32];  // 1 + the first row of a letter a-z and a length below 32, 0 for none
};

WantedNames* rowFor(WantedTable* table, const char* tag) {
  for (size_t i = 0; i < table->count; ++i)
    if (std::strcmp(table->tags[i].tag, tag) == 0) return &table->tags[i].names;
  WantedTag& row = table->tags[table->count++];
  row.tag = tag;
  row.length = std::strlen(tag);
  row.names.row = &tagNameRowOf(tag);
  row.names.count = 0;
  return &row.names;
}

void addName(WantedNames* names, const char* name, size_t n) {
  for (size_t i = 0; i < names->count; ++i)
    if (names->lengths[i] == n && std::memcmp(names->text[i], name, n) == 0) return;
  if (names->count == kMostWanted || n >= sizeof names->text[0]) return;
  char* const text = names->text[names->count];
  std::memcpy(text, name, n);
  text[n] = '\0';
  names->lengths[names->count] = n;
  ++names->count;
}

// Built once from the link table, so that the two cannot disagree on what a link is.
WantedTable buildTable() {
  WantedTable table{};
  const char* tag = nullptr;
  const char* list = nullptr;
  for (size_t i = 0; linkTableRow(i, &tag, &list); ++i) {
    WantedNames* names = rowFor(&table, tag);
    for (const char* p = list; *p;) {
      const char* const word = p;
      while (*p && *p != ' ') ++p;
      addName(names, word, static_cast<size_t>(p - word));
      while (*p == ' ') ++p;
    }
  }
  for (size_t i = 0; const AddedLinkRow* row = addedLinkRowAt(i); ++i)
    addName(rowFor(&table, row->tag), row->attribute, std::strlen(row->attribute));
  addName(rowFor(&table, "base"), "href", 4);
  addName(rowFor(&table, "meta"), "http-equiv", 10);
  addName(rowFor(&table, "meta"), "content", 7);
  addName(rowFor(&table, "meta"), "charset", 7);
  // Rows of one letter and length next to each other: sorted by both, stable.
  auto after = [](const WantedTag& a, const WantedTag& b) {
    return a.tag[0] != b.tag[0] ? a.tag[0] > b.tag[0] : a.length > b.length;
  };
  for (size_t i = 1; i < table.count; ++i)
    for (size_t j = i; j > 0 && after(table.tags[j - 1], table.tags[j]); --j) {
      const WantedTag t = table.tags[j];
      table.tags[j] = table.tags[j - 1];
      table.tags[j - 1] = t;
    }
  for (size_t i = table.count; i-- > 0;) {
    const WantedTag& row = table.tags[i];
    if (row.tag[0] >= 'a' && row.tag[0] <= 'z' && row.length < 32)
      table.firstOfShape[row.tag[0] - 'a'][row.length] = static_cast<unsigned char>(i + 1);
  }
  return table;
}

// The names point into their row's own text, once the rows no longer move.
void pointNames(WantedTable* table) {
  for (size_t i = 0; i < table->count; ++i) {
    WantedNames& names = table->tags[i].names;
    for (size_t k = 0; k < names.count; ++k) names.names[k] = names.text[k];
  }
}

WantedTable gTable;

// Built before main, as a namespace-scope initializer (a guarded static would need the C++
// runtime's guard functions, and the program links no libstdc++); the shapes come from the
// built table, so that the test before the lookup and the lookup cannot disagree.
bool buildWanted() {
  gTable = buildTable();
  pointNames(&gTable);
  for (size_t i = 0; i < gTable.count; ++i) {
    const WantedTag& row = gTable.tags[i];
    if (row.tag[0] >= 'a' && row.tag[0] <= 'z' && row.length < 32) gWantedShapes[row.tag[0] - 'a'] |= 1u << row.length;
  }
  return true;
}

}  // namespace

unsigned gWantedShapes[26];

namespace {
const bool gTableBuilt = buildWanted();
}  // namespace

const WantedNames* wantedRowFor(const char* tag, size_t n) {
  // The rows of the tag's first letter and length: one or two. Names are a few bytes: a
  // byte loop is done before a call to memcmp has set up.
  const unsigned letter = static_cast<unsigned char>(tag[0]) - 'a';
  if (!gTableBuilt || letter >= 26 || n >= 32) return nullptr;
  const WantedTable& t = gTable;
  for (size_t i = t.firstOfShape[letter][n]; i > 0 && i <= t.count; ++i) {
    const WantedTag& row = t.tags[i - 1];
    if (row.tag[0] != tag[0] || row.length != n) break;
    size_t k = 1;
    while (k < n && row.tag[k] == tag[k]) ++k;
    if (k == n) return &row.names;
  }
  return nullptr;
}
