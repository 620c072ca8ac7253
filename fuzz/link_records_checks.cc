// The reporting of links with the new options, fed any bytes as base and values: each
// link is one record of well-formed fields, and a srcset gives the candidates that a
// plain second reading of the splitting rule finds. Links the real reportLinks, so this
// lives in a binary of its own, apart from the scanner's checks.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <apr_general.h>

#include "fuzz/fuzz_checks.h"
#include "links/markup/markup.h"
#include "links/output/link_output.h"
#include "links/report/link_table.h"
#include "links/report/link_reporter.h"

namespace {

bool whitespace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The candidates of a srcset, read plainly: tokens between whitespace; a token that is
// only commas, or the commas before a URL, are separators; trailing commas end a URL
// and its candidate; otherwise descriptors run to a comma outside parentheses.
std::vector<std::string> referenceCandidates(const std::string& v) {
  std::vector<std::string> urls;
  size_t i = 0;
  while (true) {
    while (i < v.size() && (whitespace(v[i]) || v[i] == ',')) ++i;
    if (i == v.size()) return urls;
    size_t j = i;
    while (j < v.size() && !whitespace(v[j])) ++j;
    std::string url = v.substr(i, j - i);
    const size_t kept = url.find_last_not_of(',');
    const bool commas = kept + 1 != url.size();
    url.erase(kept + 1);
    urls.push_back(url);
    i = j;
    if (commas) continue;
    int depth = 0;
    for (; i < v.size(); ++i) {
      if (depth == 0 && v[i] == ',') {
        ++i;
        break;
      }
      if (v[i] == '(') depth = 1;
      if (v[i] == ')') depth = 0;
    }
  }
}

std::string unescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    FUZZ_CHECK(i + 1 < field.size());
    const char e = field[++i];
    if (e == 'x') {
      FUZZ_CHECK(i + 2 < field.size());
      out += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      FUZZ_CHECK(e == 't' || e == 'n' || e == 'r' || e == '\\');
      out += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : '\\';
    }
  }
  return out;
}

struct Setup {
  apr_pool_t* pool;
  apr_table_t* linkTable;
  int sink;
};

Setup& setup() {
  static Setup s = [] {
    Setup made{};
    FUZZ_CHECK(apr_initialize() == APR_SUCCESS);
    FUZZ_CHECK(apr_pool_create(&made.pool, nullptr) == APR_SUCCESS);
    made.linkTable = makeLinkTable(made.pool);
    made.sink = memfd_create("link-records", 0);
    FUZZ_CHECK(made.sink >= 0);
    return made;
  }();
  return s;
}

std::string readSink(int fd) {
  std::string out;
  const off_t size = lseek(fd, 0, SEEK_END);
  out.resize(static_cast<size_t>(size));
  FUZZ_CHECK(pread(fd, &out[0], out.size(), 0) == static_cast<ssize_t>(out.size()));
  FUZZ_CHECK(ftruncate(fd, 0) == 0);
  lseek(fd, 0, SEEK_SET);
  return out;
}

MarkupAttribute attribute(const char* name, const char* value) {
  MarkupAttribute a{};
  a.name = name;
  a.value = value;
  return a;
}

}  // namespace

// Byte 0: -R, -l, -0, -a, terminal escapes, a -G base, and in its top bits the tag:
// a href, img src and srcset, meta refresh, or a base tag then a href. Then NUL-separated:
// the base, then the values.
void checkLinkRecords(const uint8_t* data, size_t size) {
  if (size == 0) return;
  Setup& s = setup();
  const unsigned flags = data[0];
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t nul = rest.find('\0', start);
    parts.push_back(rest.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
    if (nul == std::string::npos) break;
    start = nul + 1;
  }
  while (parts.size() < 3) parts.emplace_back();

  const bool resolve = flags & 1, label = flags & 2, nul = flags & 4, added = flags & 8, terminal = flags & 16;
  const bool hasBase = flags & 32;
  const unsigned kind = flags >> 6;

  apr_pool_t* pool = nullptr;
  FUZZ_CHECK(apr_pool_create(&pool, s.pool) == APR_SUCCESS);
  const unsigned options = (resolve ? ResolveLinks : 0u) | (label ? LabelRecords : 0u) | (nul ? NulRecords : 0u) |
                           (added ? AddedLinkRows : 0u) | (terminal ? EscapeControls : 0u);
  const char* const fileName = "dir\tname\\.html";
  // The tags stand on lines of the input itself.
  const char* const document = reinterpret_cast<const char*>(data);
  LineCount lines{nullptr, 1, false, false};
  startLineCount(&lines, document);
  LinkReporter* const reporter = makeLinkReporter(pool, options, s.linkTable, &lines);
  startLinkOutput(s.sink);
  startDocument(reporter, Document{fileName, pool, hasBase ? parts[0].c_str() : nullptr, nullptr, nullptr});

  size_t expected = 0;
  std::vector<std::string> expectedSrcset;
  MarkupAttribute attributes[3];
  MarkupTag tag{};
  tag.tagStart = document + size / 2;
  const size_t line = 1 + static_cast<size_t>(std::count(document, tag.tagStart, '\n'));
  if (kind == 0 || kind == 3) {
    if (kind == 3) {
      attributes[0] = attribute("href", parts[1].c_str());
      MarkupTag base{"base", 0, 1, attributes, document, document + 1, nullptr};
      reportLinks(&base, reporter);
    }
    attributes[0] = attribute("href", parts[2].c_str());
    tag = MarkupTag{"a", 0, 1, attributes, tag.tagStart, tag.tagStart + 1, nullptr};
    expected = 1;
  } else if (kind == 1) {
    attributes[0] = attribute("src", parts[1].c_str());
    attributes[1] = attribute("srcset", parts[2].c_str());
    tag = MarkupTag{"img", 0, 2, attributes, tag.tagStart, tag.tagStart + 1, nullptr};
    if (added) expectedSrcset = referenceCandidates(std::string(parts[2].c_str()));
    expected = 1 + expectedSrcset.size();
  } else {
    attributes[0] = attribute("http-equiv", "refresh");
    attributes[1] = attribute("content", parts[1].c_str());
    tag = MarkupTag{"meta", 0, 2, attributes, tag.tagStart, tag.tagStart + 1, nullptr};
  }
  reportLinks(&tag, reporter);
  finishDocument(reporter);
  FUZZ_CHECK(finishLinkOutput() == 0);
  const std::string out = readSink(s.sink);
  finishReport(reporter);
  apr_pool_destroy(pool);

  const char terminator = nul ? '\0' : '\n';
  FUZZ_CHECK(out.empty() || out.back() == terminator);
  std::vector<std::string> records;
  for (size_t start = 0; start < out.size();) {
    const size_t end = out.find(terminator, start);
    records.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  if (terminal) {
    for (char c : out) {
      const unsigned char u = static_cast<unsigned char>(c);
      FUZZ_CHECK(!(u < 0x20 || u == 0x7F) || c == '\n' || c == terminator || (label && c == '\t'));
    }
  }
  // Without -l or -0 a line feed inside a link makes two lines, as it always has.
  if (!label && !nul) return;
  if (kind == 2) {
    FUZZ_CHECK(records.size() <= (added ? 1u : 0u));
  } else {
    FUZZ_CHECK(records.size() == expected);
  }
  for (size_t r = 0; r < records.size(); ++r) {
    std::string link = records[r];
    if (label) {
      std::vector<std::string> fields;
      for (size_t start = 0;;) {
        const size_t tab = records[r].find('\t', start);
        fields.push_back(records[r].substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      FUZZ_CHECK(fields.size() == 5);
      for (const std::string& f : fields) FUZZ_CHECK(f.find_first_of("\n\r") == std::string::npos);
      FUZZ_CHECK(unescaped(fields[0]) == fileName);
      FUZZ_CHECK(fields[1] == std::to_string(line));
      FUZZ_CHECK(fields[2] == tag.name);
      link = unescaped(fields[4]);
    } else if (terminal) {
      // Without -l a backslash goes out as it is, so \xHH cannot be told from the page's own
      // text: no comparison then.
      continue;
    }
    // A candidate prints as it stands when there is nothing to join or resolve it with.
    if (kind == 1 && r > 0 && !hasBase && !resolve) FUZZ_CHECK(link == expectedSrcset[r - 1]);
  }
}
