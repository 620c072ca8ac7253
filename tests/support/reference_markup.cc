/*
 * Scans a document for tags with plain loops that remember nothing between attempts. referenceScan
 * looks for the next "<", tries a comment, declaration, end tag or start tag there, and takes from
 * the result where to search next: after a construct that is complete, or just inside one that
 * fails, so the same bytes may be read many times. Attribute values pass through referenceDecode
 * before they are stored. Input that runs out inside a tag ends the scan with the tags found so
 * far.
 */
#include "tests/support/reference_markup.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace {

bool isSpace(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == ' '; }
// "<", quotes and "-" are name bytes too, so "<a<b>" is one tag named "a<b".
bool isName(unsigned char c) { return c >= 0x21 && c <= 0x7E && c != '/' && c != '=' && c != '>'; }
bool isDeclSpace(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool isAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What every reader of the NUL-terminated copy sees.
std::string cString(const std::string& s) { return s.substr(0, s.find('\0')); }

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

int digitValue(unsigned char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// How an attempt at a start tag ends: Complete reports it, BackOut searches again just after its
// "<", Dropped searches on from a later ">", and End stops the whole scan.
enum class Outcome { Complete, BackOut, Dropped, End };

// Reads the attributes of the start tag from p; on Complete p is at the ">", on Dropped at the ">" to search from.
Outcome readAttributes(const unsigned char* d, size_t n, size_t& p, RecordedTag& tag) {
  for (;;) {
    while (p < n && isSpace(d[p])) ++p;
    if (p == n) return Outcome::End;
    if (d[p] == '/') {
      ++p;
      while (p < n && isSpace(d[p])) ++p;
      if (p == n) return Outcome::End;
      // A "/" between attributes may only close the tag, so "<a / b>" backs out.
      return d[p] == '>' ? Outcome::Complete : Outcome::BackOut;
    }
    if (d[p] == '>') return Outcome::Complete;
    const size_t nameStart = p;
    while (p < n && isName(d[p])) ++p;
    if (p == nameStart) return Outcome::BackOut;
    if (p == n) return Outcome::End;
    const size_t nameEnd = p;
    while (p < n && isSpace(d[p])) ++p;
    if (p == n) return Outcome::End;
    RecordedAttribute a;
    a.name = lower(std::string(reinterpret_cast<const char*>(d) + nameStart, nameEnd - nameStart));
    if (d[p] == '=') {
      ++p;
      while (p < n && isSpace(d[p])) ++p;
      if (p == n) return Outcome::End;
      if (d[p] == '"' || d[p] == '\'') {
        const unsigned char q = d[p];
        const size_t text = p + 1;
        if (text == n) return Outcome::End;
        size_t close = text;
        while (close < n && d[close] != q && d[close] != '\n') ++close;
        if (close < n && d[close] == '\n') {
          // A line feed came before the closing quote, so the value is read again from its start,
          // and now a ">" may not come before the quote: 'a\nb' is kept, 'a>\nb' drops the tag,
          // though 'a>b' without a line feed is fine.
          close = text;
          while (close < n && d[close] != q && d[close] != '>') ++close;
          if (close < n && d[close] == '>') {
            p = close;
            return Outcome::Dropped;
          }
        }
        if (close == n) return Outcome::End;
        a.rawValue = p;
        a.rawValueLength = static_cast<ptrdiff_t>(close + 1 - p);
        a.value = cString(referenceDecode(reinterpret_cast<const char*>(d) + text, close - text));
        p = close + 1;
        if (p == n) return Outcome::End;
      } else {
        // Only a space byte or ">" ends an unquoted value: "<a href=x/>" gives "x/", and "<a x=>"
        // has no value to read and backs out.
        const size_t start = p;
        while (p < n && !isSpace(d[p]) && d[p] != '>') ++p;
        if (p == start) return Outcome::BackOut;
        if (p == n) return Outcome::End;
        a.rawValue = start;
        a.rawValueLength = static_cast<ptrdiff_t>(p - start);
        a.value = cString(referenceDecode(reinterpret_cast<const char*>(d) + start, p - start));
      }
    } else if (d[p] >= 0x21 && d[p] <= 0x7E) {
      // Without "=" the lower-cased name serves as the value, and the raw value is the name in the
      // document: "<a B>" gives "b" at offset 3, length 1.
      a.rawValue = nameStart;
      a.rawValueLength = static_cast<ptrdiff_t>(nameEnd - nameStart);
      a.value = a.name;
    } else {
      return Outcome::BackOut;
    }
    tag.attributes.push_back(a);
  }
}

}  // namespace

// start is the byte after "<!--", so the opening dashes can't also close the comment: "<!-->" is
// still open. Null means no end was found.
const char* referenceSkipComment(const char* start, const char* end) {
  const std::string_view text(start, static_cast<size_t>(end - start));
  const size_t close = text.find("-->");
  return close == std::string_view::npos ? nullptr : start + close + 3;
}

// Walks a declaration as a state machine and returns the byte after its ">", or the byte after the
// "!" when it fails, so that tags inside a failed one are still found. Some changes of state leave
// i in place, and the next state then looks at the same byte again.
const char* referenceSkipDeclaration(const char* bang, const char* end) {
  const auto* d = reinterpret_cast<const unsigned char*>(bang);
  const size_t n = static_cast<size_t>(end - bang);
  enum { Between, Word, DashOne, DashTwo, Comment, CloseOne, CloseTwo, QuoteOpen, Quoted, QuoteClose } state = Between;
  const char* const failed = bang + 1;
  unsigned char quote = 0;
  size_t i = 1;
  for (;;) {
    if (i + 1 >= n) return failed;  // the last byte is never examined
    const unsigned char c = d[i];
    switch (state) {
      case Between:
        if (isDeclSpace(c)) ++i;
        else if (c == '"' || c == '\'') state = QuoteOpen;
        else if (c == '-') state = DashOne;
        else if (c == '>') return bang + i + 1;
        else if (isName(c)) state = Word;
        else return failed;
        break;
      case Word:
        // A quote inside a word is an ordinary byte; a string opens only from Between. So "<!a'>"
        // ends at its ">" when another byte follows.
        if (c == '-') state = DashOne;
        else if (isName(c)) ++i;
        else state = Between;
        break;
      case DashOne: ++i; state = DashTwo; break;
      case DashTwo:
        // A single "-" fails the declaration, even within a word, as in "<!a-b>".
        if (c != '-') return failed;
        ++i;
        state = Comment;
        break;
      case Comment:
        // Quotes and ">" mean nothing in here; only "--" leads back to Between.
        if (c == '-') state = CloseOne;
        else ++i;
        break;
      case CloseOne: ++i; state = CloseTwo; break;
      case CloseTwo:
        if (c == '-') {
          ++i;
          state = Between;
        } else {
          state = Comment;
        }
        break;
      case QuoteOpen: quote = c; ++i; state = Quoted; break;
      case Quoted:
        if (c == quote) state = QuoteClose;
        else ++i;
        break;
      case QuoteClose: ++i; state = Between; break;
    }
  }
}

// *i must be at an "&". A valid reference returns its code and moves *i past it; -1 leaves *i
// alone, and referenceDecode then copies the "&" as text.
int referenceCharRef(const char* text, size_t n, size_t* i) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const size_t at = *i;
  if (at + 1 >= n) return -1;
  if (s[at + 1] == '#') {
    size_t j = at + 2;
    if (j >= n) return -1;
    int base = 10;
    if (s[j] == 'x') {
      base = 16;
      ++j;
    }
    int value = 0;
    int count = 0;
    while (j < n && digitValue(s[j], base) >= 0) {
      value = value * base + digitValue(s[j], base);
      ++count;
      ++j;
      // value was at most 255 before this digit, so it is at most 255 * 16 + 15 = 4095 now and
      // can't overflow, however many digits follow.
      if (value >= 256) break;
    }
    // "&#x41;" is 4 * 16 + 1 = 65, an "A"; "&#0;" and "&#200;" stay text.
    if (count == 0 || value == 0 || value > 127) return -1;
    if (j < n && s[j] == ';') ++j;
    *i = j;
    return value;
  }
  static const struct {
    const char* name;
    int code;
  } names[] = {{"amp", '&'}, {"apos", '\''}, {"gt", '>'}, {"lt", '<'}, {"quot", '"'}};
  for (const auto& entry : names) {
    const size_t len = std::strlen(entry.name);
    const size_t after = at + 1 + len;
    if (after > n || std::memcmp(s + at + 1, entry.name, len) != 0) continue;
    // The ";" is optional, but a letter or digit may not follow: "&amp=" gives "&=", while "&ampx"
    // stays text.
    if (after < n && isAlnum(s[after])) continue;
    *i = (after < n && s[after] == ';') ? after + 1 : after;
    return entry.code;
  }
  return -1;
}

// Decoded bytes aren't read again, so "&amp;lt;" gives "&lt;" and not "<".
std::string referenceDecode(const char* s, size_t n) {
  std::string out;
  size_t i = 0;
  while (i < n) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    const int c = referenceCharRef(s, n, &i);
    if (c < 0) {
      out += '&';
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::vector<RecordedTag> referenceScan(const char* document, size_t n) {
  const auto* d = reinterpret_cast<const unsigned char*>(document);
  std::vector<RecordedTag> tags;
  size_t search = 0;
  for (;;) {
    const void* found = search < n ? std::memchr(d + search, '<', n - search) : nullptr;
    if (!found) break;
    const size_t lt = static_cast<size_t>(static_cast<const unsigned char*>(found) - d);
    size_t p = lt + 1;
    if (p == n) break;
    if (d[p] == '!') {
      if (p + 2 < n && d[p + 1] == '-' && d[p + 2] == '-') {
        const char* const after = referenceSkipComment(document + p + 3, document + n);
        // Without an end the search goes on inside the comment, so "<!--<a>" reports a.
        search = after ? static_cast<size_t>(after - document) : p;
      } else {
        search = static_cast<size_t>(referenceSkipDeclaration(document + p, document + n) - document);
      }
      continue;
    }
    RecordedTag tag{};
    tag.isEndTag = d[p] == '/' ? 1 : 0;
    if (tag.isEndTag && ++p == n) break;
    if (!isName(d[p])) {
      search = p;
      continue;
    }
    const size_t nameStart = p;
    while (p < n && isName(d[p])) ++p;
    tag.name = lower(std::string(document + nameStart, p - nameStart));
    while (p < n && isSpace(d[p])) ++p;
    if (p == n) break;
    if (tag.isEndTag) {
      if (d[p] != '>') {
        // An end tag takes no attributes: "</a <b>" backs out here, and then b is reported.
        search = lt + 1;
        continue;
      }
    } else {
      const Outcome outcome = readAttributes(d, n, p, tag);
      // "<a x='<b>" ends here with its quote still open, so b isn't reported either.
      if (outcome == Outcome::End) break;
      if (outcome == Outcome::BackOut) {
        search = lt + 1;
        continue;
      }
      if (outcome == Outcome::Dropped) {
        // Unlike a backed-out tag, a dropped one isn't searched inside: "<a x='<b\n>" reports
        // nothing.
        search = p;
        continue;
      }
    }
    tag.tagStart = lt;
    tag.tagEnd = p + 1;
    tags.push_back(std::move(tag));
    search = p + 1;
  }
  return tags;
}

// Scans a heap copy of exactly the document's size. A std::string keeps a NUL after its last byte,
// which would hide a read one byte too far from an address checker.
std::vector<RecordedTag> referenceScan(const std::string& document) {
  std::unique_ptr<char[]> copy(new char[document.size()]);
  std::memcpy(copy.get(), document.data(), document.size());
  return referenceScan(copy.get(), document.size());
}
