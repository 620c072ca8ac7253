#include "browser/wanted_attributes.h"

#include <cstdint>
#include <cstring>

#include "link_table.h"
#include "markup/byte_class.h"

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
  unsigned char firstOfLetter[256];  // 1 + the first row whose tag begins with the letter, 0 for none
};

WantedNames* rowFor(WantedTable* table, const char* tag) {
  for (size_t i = 0; i < table->count; ++i)
    if (std::strcmp(table->tags[i].tag, tag) == 0) return &table->tags[i].names;
  WantedTag& row = table->tags[table->count++];
  row.tag = tag;
  row.length = std::strlen(tag);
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
  // Rows of one letter next to each other: sorted by first letter, stable.
  for (size_t i = 1; i < table.count; ++i)
    for (size_t j = i; j > 0 && table.tags[j - 1].tag[0] > table.tags[j].tag[0]; --j) {
      const WantedTag t = table.tags[j];
      table.tags[j] = table.tags[j - 1];
      table.tags[j - 1] = t;
    }
  for (size_t i = table.count; i-- > 0;)
    table.firstOfLetter[static_cast<unsigned char>(table.tags[i].tag[0])] = static_cast<unsigned char>(i + 1);
  return table;
}

// The names point into their row's own text, once the rows no longer move.
void pointNames(WantedTable* table) {
  for (size_t i = 0; i < table->count; ++i) {
    WantedNames& names = table->tags[i].names;
    for (size_t k = 0; k < names.count; ++k) names.names[k] = names.text[k];
  }
}

// Filled on first use without a guarded static, which would need the C++ runtime's
// guard functions: the program is single-threaded and links no libstdc++.
WantedTable gTable;
bool gTableBuilt = false;
// For each first letter, the lengths (below 32) of the rows' tags that begin with it.
uint32_t gLengthsOfLetter[256];

const WantedTable& table() {
  if (!gTableBuilt) {
    gTable = buildTable();
    pointNames(&gTable);
    for (size_t i = 0; i < gTable.count; ++i)
      if (gTable.tags[i].length < 32)
        gLengthsOfLetter[static_cast<unsigned char>(gTable.tags[i].tag[0])] |= uint32_t{1} << gTable.tags[i].length;
    gTableBuilt = true;
  }
  return gTable;
}

}  // namespace

const WantedNames* wantedNamesFor(const char* tag, size_t n) {
  if (!gTableBuilt) table();
  // Most tags of a page have no row: their first letter and length say so in one load.
  if (n >= 32 || !((gLengthsOfLetter[static_cast<unsigned char>(tag[0])] >> n) & 1u)) return nullptr;
  const WantedTable& t = gTable;
  const unsigned char first = static_cast<unsigned char>(tag[0]);
  for (size_t i = t.firstOfLetter[first]; i > 0 && i <= t.count && t.tags[i - 1].tag[0] == tag[0]; ++i) {
    const WantedTag& row = t.tags[i - 1];
    if (row.length == n && (n == 1 || std::memcmp(row.tag + 1, tag + 1, n - 1) == 0)) return &row.names;
  }
  return nullptr;
}
