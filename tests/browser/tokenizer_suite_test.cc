// The html5lib tokenizer suite, converted at build time by html5lib_cases.py: every test whose
// tokens this tokenizer shows (tags with their attributes, where comments and text begin and
// end, DOCTYPEs without their fields) is run from each of its initial states. The tests it
// cannot run are listed with the reason in html5lib_skipped.tsv, and the list is checked.
// References in text are decoded here, by the table and rules attribute values use.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "links/browser_text/attribute_value.h"
#include "links/browser_text/named_refs.h"
#include "tests/browser/browser_recording.h"

namespace {

// Runs each converted case that has no skip reason through browserTags and compares a token list
// rebuilt from the result with the expected one. Tags and traced constructs are merged by start
// offset, and the input between them becomes Character tokens. Both sides write a token as one
// string: its kind, then fields each led by byte 0x1f, with 0x1e between an attribute's name and
// value. Cases with a skip reason are gathered instead, and that list must equal the committed one
// exactly.
struct SuiteCase {
  std::string label, state, lastStartTag, input, skip;
  std::vector<std::string> tokens;
};

// Two digits make one byte, so "4a6" gives "J" and the odd last digit is dropped. std::stoi throws
// on a pair that does not begin as a number.
std::string fromHex(const std::string& hex) {
  std::string s;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) s += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return s;
}

std::vector<SuiteCase> readCases() {
  std::ifstream in(QV_HTML5LIB_CASES);
  std::vector<SuiteCase> cases;
  std::string line;
  // One record is refilled for every case: "case" clears it, so no token or skip reason carries
  // over, and only "end" stores it.
  SuiteCase c;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : fromHex(line.substr(space + 1));
    if (key == "case") {
      c = SuiteCase{};
      c.label = value;
    } else if (key == "state") {
      c.state = value;
    } else if (key == "last") {
      c.lastStartTag = value;
    } else if (key == "input") {
      c.input = value;
    } else if (key == "skip") {
      c.skip = value;
    } else if (key == "token") {
      c.tokens.push_back(value);
    } else if (key == "end") {
      cases.push_back(c);
    }
  }
  return cases;
}

BrowserTextState stateNamed(const std::string& name) {
  static const std::map<std::string, BrowserTextState> states = {
      {"Data state", DataState},           {"PLAINTEXT state", PlaintextState},
      {"RCDATA state", RcdataState},       {"RAWTEXT state", RawtextState},
      {"Script data state", ScriptDataState}, {"CDATA section state", CdataSectionState}};
  // at() throws on a name outside the map, so an unknown state cannot run quietly from a wrong
  // one.
  return states.at(name);
}

// Each NUL becomes U+FFFD, written as its three UTF-8 bytes.
std::string withReplacedNul(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\0' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
  return out;
}

const char kField = '\x1f';

bool isAsciiDigitOrHex(char c, bool hex) {
  return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// References in text, which the tokenizer leaves alone (no link is in text): the suite's
// expected characters. The same as in an attribute value but for the rule on what follows
// a name without ";", which does not hold in text.
std::string withTextReferences(const std::string& gap) {
  std::string out;
  const char* p = gap.data();
  const char* const end = p + gap.size();
  while (p < end) {
    if (*p != '&') {
      out += *p++;
      continue;
    }
    if (const NamedRef* ref = matchNamedRef(p + 1, end)) {
      out.append(ref->text, ref->textLength);
      // Steps over the ampersand and the matched name; what follows the name is not looked at.
      p += 1 + ref->nameLength;
      continue;
    }
    const char* q = p + 1;
    if (q < end && *q == '#') {
      ++q;
      const bool hex = q < end && (*q == 'x' || *q == 'X');
      if (hex) ++q;
      while (q < end && isAsciiDigitOrHex(*q, hex)) ++q;
      if (q < end && *q == ';') ++q;
      // The whole span from "&" through an optional ";" is decoded, six bytes for "&#x41;". The
      // buffer starts at the bound for that length and is then cut to the count actually written.
      std::string decoded(attributeValueBound(static_cast<size_t>(q - p)), '\0');
      decoded.resize(decodeAttributeValue(p, q, &decoded[0]));
      out += decoded;
      p = q;
      continue;
    }
    // An ampersand that begins no reference stays as text, and the scan moves on by one byte only.
    out += *p++;
  }
  return out;
}

struct Actual {
  std::vector<std::string> tokens;
};

// The tokens the scan shows, text filled in between the tags and traced constructs.
Actual actualTokens(const SuiteCase& c) {
  const BrowserTextState initial = stateNamed(c.state);
  std::vector<TraceSpan> trace;
  const std::vector<BrowserTag> tags = browserTags(c.input, EveryAttribute | TokenizerOnly, initial,
                                                   c.lastStartTag.empty() ? nullptr : c.lastStartTag.c_str(), &trace);
  // A half-open byte range of the input and its token. An empty token takes its range out of the
  // text without adding a token.
  struct Piece {
    size_t start, end;
    std::string token;
  };
  std::vector<Piece> pieces;
  for (const BrowserTag& t : tags) {
    std::string token = t.isEndTag ? "EndTag" : "StartTag";
    token += kField + t.name;
    if (!t.isEndTag)
      for (const auto& a : t.attributes) token += kField + a.first + '\x1e' + a.second;
    pieces.push_back({t.start, t.end, token});
  }
  for (const TraceSpan& e : trace) {
    const std::string data = c.input.substr(e.dataStart, e.dataEnd - e.dataStart);
    switch (e.kind) {
      case TraceComment:
        pieces.push_back({e.start, e.end, std::string("Comment") + kField + withReplacedNul(data)});
        break;
      case TraceDoctype:
        pieces.push_back({e.start, e.end, "DOCTYPE"});
        break;
      case TraceCdata:
        pieces.push_back({e.start, e.end, std::string("Character") + kField + data});
        break;
      case TraceNothing:
        pieces.push_back({e.start, e.end, ""});
        break;
    }
  }
  // The text between pieces is found by walking them in input order, but tags and traces were
  // appended as two separate runs.
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.start < b.start; });
  Actual actual;
  std::string text;
  auto flush = [&] {
    if (!text.empty()) actual.tokens.push_back(std::string("Character") + kField + text);
    text.clear();
  };
  size_t at = 0;
  // The initial state governs text only until the first tag or CDATA section; after that text
  // counts as Data. Comments and DOCTYPEs leave it in force.
  bool beforeFirstTag = true;
  auto addText = [&](size_t from, size_t to) {
    if (from >= to) return;
    const BrowserTextState state = beforeFirstTag ? initial : DataState;
    std::string gap = c.input.substr(from, to - from);
    if (state == DataState || state == RcdataState) gap = withTextReferences(gap);
    // NUL stays as it is in Data and CDATA text, and becomes U+FFFD in the other states.
    text += state == DataState || state == CdataSectionState ? gap : withReplacedNul(gap);
  };
  for (const Piece& p : pieces) {
    addText(at, p.start);
    if (p.token.rfind("Character", 0) == 0) {
      // Skips the nine letters of "Character" and the separator. The data joins the pending text
      // without a flush, so "a", a CDATA section holding "b" and then "c" give the single token
      // "abc".
      text += p.token.substr(10);
    } else if (!p.token.empty()) {
      flush();
      actual.tokens.push_back(p.token);
    }
    if (p.token.rfind("StartTag", 0) == 0 || p.token.rfind("EndTag", 0) == 0 || p.token.rfind("Character", 0) == 0)
      beforeFirstTag = false;
    at = p.end;
  }
  addText(at, c.input.size());
  flush();
  return actual;
}

std::string printable(const std::string& s) {
  std::string out;
  // Read as unsigned, bytes from 0x80 up do not turn negative and fall under the control-character
  // test; they are copied unchanged.
  for (unsigned char c : s) {
    if (c == 0x1f) {
      out += " | ";
    } else if (c == 0x1e) {
      out += "=";
    } else if (c < 0x20 || c == 0x7f) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& tokens) {
  std::string s;
  for (const std::string& t : tokens) s += "  " + printable(t) + "\n";
  return s;
}

TEST(Html5libTokenizer, EveryTestTheTokenizerCanShowGivesItsTokens) {
  const std::vector<SuiteCase> cases = readCases();
  // Without this, a case file that is empty or cannot be opened would compare nothing and leave
  // the failure count at zero.
  ASSERT_GT(cases.size(), 0u) << "no cases in " << QV_HTML5LIB_CASES;
  std::ostringstream skipped;
  size_t run = 0;
  size_t failed = 0;
  for (const SuiteCase& c : cases) {
    if (!c.skip.empty()) {
      skipped << c.label << '\t' << c.skip << '\n';
      continue;
    }
    const Actual actual = actualTokens(c);
    ++run;
    if (actual.tokens != c.tokens) {
      // Only the first 40 failures are printed in full, while the count goes on for the final
      // check.
      if (++failed <= 40)
        ADD_FAILURE() << c.label << "\ninput: " << printable(c.input) << "\nexpected:\n"
                      << joined(c.tokens) << "got:\n"
                      << joined(actual.tokens);
    }
  }
  EXPECT_EQ(failed, 0u) << "of " << run << " run";
  // Written before the comparison, so the current list is on disk when the two differ. The
  // temporary stream closes at the end of the statement.
  std::ofstream(QV_HTML5LIB_SKIPPED_OUT) << skipped.str();
  std::ifstream listed(QV_HTML5LIB_SKIPPED);
  std::stringstream expected;
  expected << listed.rdbuf();
  EXPECT_TRUE(skipped.str() == expected.str())
      << "the tests skipped differ from html5lib_skipped.tsv; the list as it is now: " << QV_HTML5LIB_SKIPPED_OUT;
  std::printf("html5lib tokenizer tests run: %zu\n", run);
}

}  // namespace
