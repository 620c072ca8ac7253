#include "tests/markup/scanner_cases.h"

namespace {

using namespace std::string_literals;

RecordedAttribute A(const std::string& name, const std::string& value, size_t rawValue, ptrdiff_t rawValueLength) {
  return RecordedAttribute{name, value, rawValue, rawValueLength};
}

RecordedTag T(const std::string& name, size_t start, size_t end, std::vector<RecordedAttribute> attributes = {}) {
  return RecordedTag{name, 0, std::move(attributes), start, end};
}

RecordedTag E(const std::string& name, size_t start, size_t end) { return RecordedTag{name, 1, {}, start, end}; }

// "<a a0 a1 ...>" with n attributes written without values, then "<b c d>".
ScannerCase manyAttributes(size_t n) {
  std::string document = "<a";
  std::vector<RecordedAttribute> attributes;
  for (size_t i = 0; i < n; ++i) {
    document += ' ';
    const std::string name = "a" + std::to_string(i);
    attributes.push_back(A(name, name, document.size(), static_cast<ptrdiff_t>(name.size())));
    document += name;
  }
  document += '>';
  const size_t b = document.size();
  document += "<b c d>";
  return {document, {T("a", 0, b, attributes), T("b", b, b + 7, {A("c", "c", b + 3, 1), A("d", "d", b + 5, 1)})}};
}

// The case written after `pad` bytes of text, every position moved with it.
ScannerCase afterText(const ScannerCase& c, size_t pad) {
  ScannerCase moved{std::string(pad, 'x') + c.document, c.expected};
  for (RecordedTag& t : moved.expected) {
    t.tagStart += pad;
    t.tagEnd += pad;
    for (RecordedAttribute& a : t.attributes) a.rawValue += pad;
  }
  return moved;
}

// Where the blocks' masks and the reading of the bytes could disagree: each row written from
// the document's start and then after 40 to 70 bytes of text, so that every byte of it lies
// once on each side of a 64-byte block's edge.
std::vector<ScannerCase> acrossBlockEdges() {
  const std::vector<ScannerCase> rows = {
      // A quote of the other kind inside a quoted value, and one inside an unquoted value.
      {"<a href=\"it's\" t='say \"hi\"'>", {T("a", 0, 28, {A("href", "it's", 8, 6), A("t", "say \"hi\"", 17, 10)})}},
      {"<a b=x'y c=\"z\">", {T("a", 0, 15, {A("b", "x'y", 5, 3), A("c", "z", 11, 3)})}},
      // "-->" with its dashes and its ">" in different blocks, and a "--" that does not close.
      {"<!-- c --><b>", {T("b", 10, 13)}},
      {"<!-- c -- --><b>", {T("b", 13, 16)}},
      // CR LF: inside a value (the line feed's second look) and between a name and an attribute.
      {"<a href='x\r\ny'>", {T("a", 0, 15, {A("href", "x\r\ny", 8, 6)})}},
      {"<a\r\nb=c>", {T("a", 0, 8, {A("b", "c", 6, 1)})}},
      {"<a href='x\r\n><b>", {T("b", 13, 16)}},
      // NUL: an ordinary byte of a value, and a byte that ends a name.
      {"<a b='x\0y' c=\0d>"s, {T("a", 0, 16, {A("b", "x", 5, 5), A("c", "", 13, 2)})}},
      {"x\0<p>\0<a\0>"s, {T("p", 2, 5)}},
  };
  std::vector<ScannerCase> cases;
  for (const ScannerCase& row : rows) {
    cases.push_back(row);
    for (size_t pad = 40; pad <= 70; ++pad) cases.push_back(afterText(row, pad));
  }
  return cases;
}

std::vector<ScannerCase> buildCases() {
  std::vector<ScannerCase> cases = {
      // Nothing to read, or the end of the document inside a tag.
      {"", {}},
      {"plain text, no markup", {}},
      {"<", {}},
      {"x<", {}},
      {"<a", {}},
      {"<a ", {}},
      {"</", {}},
      {"</a", {}},
      {"</a ", {}},
      {"<a href", {}},
      {"<a href ", {}},
      {"<a href=", {}},
      {"<a href= ", {}},
      {"<a href=x", {}},
      {"<a href='", {}},
      {"<a href='x", {}},
      {"<a href='x'", {}},
      {"<a href='x>", {}},
      {"<a href=\"x>", {}},
      {"<a href='x <b>", {}},
      {"<a href=\"<b>'", {}},
      {"<a /", {}},
      {"<a / ", {}},
      {"<p><a", {T("p", 0, 3)}},
      {"<p><a href='x'", {T("p", 0, 3)}},
      // A ">" as the last byte completes the tag.
      {"<a>", {T("a", 0, 3)}},
      {"</a>", {E("a", 0, 4)}},
      {"</a >", {E("a", 0, 5)}},
      {"</a\t\n>", {E("a", 0, 6)}},
      {"</DIV>", {E("div", 0, 6)}},
      // No tag: the search goes on at the byte after "<" or "</".
      {"<>", {}},
      {"< a>", {}},
      {"</ a>", {}},
      {"</>", {}},
      {"< <a>", {T("a", 2, 5)}},
      {"</ <a>", {T("a", 3, 6)}},
      {"<=<a>", {T("a", 2, 5)}},
      {"</=<a>", {T("a", 3, 6)}},
      {"<\x01<a>", {T("a", 2, 5)}},
      {"<\x7f<a>", {T("a", 2, 5)}},
      {"<\x80<a>", {T("a", 2, 5)}},
      {"<\xff<a>", {T("a", 2, 5)}},
      {"<\0<a>"s, {T("a", 2, 5)}},
      {"<\x80"
       "a>",
       {}},
      {"<<a>", {T("<a", 0, 4)}},
      {"<</a>", {E("a", 1, 5)}},
      {"<a<b>", {T("a<b", 0, 5)}},
      // Names and case.
      {"<A HREF=X>", {T("a", 0, 10, {A("href", "X", 8, 1)})}},
      {"<Img SRC='A.PNG'>", {T("img", 0, 17, {A("src", "A.PNG", 9, 7)})}},
      {"<a!-?&\"'#;:.x>", {T("a!-?&\"'#;:.x", 0, 14)}},
      {"<?xml version='1.0'?>", {T("?xml", 0, 21, {A("version", "1.0", 14, 5), A("?", "?", 19, 1)})}},
      // Slashes.
      {"<br/>", {T("br", 0, 5)}},
      {"<br / >", {T("br", 0, 7)}},
      {"<a b/>", {T("a", 0, 6, {A("b", "b", 3, 1)})}},
      {"<a b='x'/>", {T("a", 0, 10, {A("b", "x", 5, 3)})}},
      {"<a href=x/>", {T("a", 0, 11, {A("href", "x/", 8, 2)})}},
      // Values.
      {"<a href = 'x' >", {T("a", 0, 15, {A("href", "x", 10, 3)})}},
      {"<a href=''>", {T("a", 0, 11, {A("href", "", 8, 2)})}},
      {"<a href=\"\">", {T("a", 0, 11, {A("href", "", 8, 2)})}},
      {"<a href=\"it's\">", {T("a", 0, 15, {A("href", "it's", 8, 6)})}},
      {"<a href='say \"hi\"'>", {T("a", 0, 19, {A("href", "say \"hi\"", 8, 10)})}},
      {"<a b = c>", {T("a", 0, 9, {A("b", "c", 7, 1)})}},
      {"<a b=c=d>", {T("a", 0, 9, {A("b", "c=d", 5, 3)})}},
      {"<a b=<c>", {T("a", 0, 8, {A("b", "<c", 5, 2)})}},
      {"<a b='x'c>", {T("a", 0, 10, {A("b", "x", 5, 3), A("c", "c", 8, 1)})}},
      {"<a b>", {T("a", 0, 5, {A("b", "b", 3, 1)})}},
      {"<a B c>", {T("a", 0, 7, {A("b", "b", 3, 1), A("c", "c", 5, 1)})}},
      {"<a href='x'title=y>", {T("a", 0, 19, {A("href", "x", 8, 3), A("title", "y", 17, 1)})}},
      {"<a href=x <b>", {T("a", 0, 13, {A("href", "x", 8, 1), A("<b", "<b", 10, 2)})}},
      {"<a x=1 x=2>", {T("a", 0, 11, {A("x", "1", 5, 1), A("x", "2", 9, 1)})}},
      {"<a href='x' title='t>'>", {T("a", 0, 23, {A("href", "x", 8, 3), A("title", "t>", 18, 4)})}},
      {"<a href='&amp;&lt;'>", {T("a", 0, 20, {A("href", "&<", 8, 11)})}},
      {"<a href=&amp;&#65>", {T("a", 0, 18, {A("href", "&A", 8, 9)})}},
      {"<a B=&AMP;>", {T("a", 0, 11, {A("b", "&AMP;", 5, 5)})}},
      {"<a b=\x80>", {T("a", 0, 7, {A("b", "\x80", 5, 1)})}},
      {"<a b='\xff\x80'>", {T("a", 0, 10, {A("b", "\xff\x80", 5, 4)})}},
      {"<a b=\0c>"s, {T("a", 0, 8, {A("b", "", 5, 2)})}},
      {"<a b='x\0y'>"s, {T("a", 0, 11, {A("b", "x", 5, 5)})}},
      {"<a b=\x01\x7f>", {T("a", 0, 8, {A("b", "\x01\x7f", 5, 2)})}},
      // Whitespace of every kind separates attributes and may surround "=".
      {"<a\tb\v=\fc\rd\n>", {T("a", 0, 12, {A("b", "c", 7, 1), A("d", "d", 9, 1)})}},
      {"<a\r\n\t\v\f >", {T("a", 0, 9)}},
      // The line feed's second look.
      {"<a href='x\ny'>", {T("a", 0, 14, {A("href", "x\ny", 8, 5)})}},
      {"<a href=\"x\ny\">", {T("a", 0, 14, {A("href", "x\ny", 8, 5)})}},
      {"<a href='ab>c\nd'>z<b>", {T("b", 18, 21)}},
      {"<a href='x\n><a href=y>", {T("a", 12, 22, {A("href", "y", 20, 1)})}},
      {"<a href='x\n", {}},
      {"<a href='x\n<b>", {}},
      {"<a href=\"a'>\n\"><b>", {T("b", 15, 18)}},
      {"<a href='a>b\rc'>", {T("a", 0, 16, {A("href", "a>b\rc", 8, 7)})}},
      {"<a href='a>b'\n>", {T("a", 0, 15, {A("href", "a>b", 8, 5)})}},
      {"<a href='a\n'>b'>", {T("a", 0, 13, {A("href", "a\n", 8, 4)})}},
      // Backing out: nothing is reported and the search goes on right after the "<".
      {"<a /b>", {}},
      {"<a href=>", {}},
      {"<a =x>", {}},
      {"<a=b>", {}},
      {"</a x>", {}},
      {"</a/>", {}},
      {"<a\x80>", {}},
      {"<a b\x80>", {}},
      {"<a b \x80>", {}},
      {"<a\0>"s, {}},
      {"<a b\0>"s, {}},
      {"</a x<b>", {T("b", 5, 8)}},
      {"</a/<b>", {T("b", 4, 7)}},
      {"<a =<b>", {T("b", 4, 7)}},
      {"<a b\x01<c>", {T("c", 5, 8)}},
      {"<a b\x7f<c>", {T("c", 5, 8)}},
      {"<a \x80<c>", {T("c", 4, 7)}},
      {"<a b=><c>", {T("c", 6, 9)}},
      {"<a b= ><c>", {T("c", 7, 10)}},
      {"<a /<c>", {T("c", 4, 7)}},
      {"<a / x<c>", {T("c", 6, 9)}},
      {"<a x='<b>' =>", {T("b", 6, 9)}},
      {"<a x='<b>'\x01>", {T("b", 6, 9)}},
      // Marks left over from an earlier failing stretch: once the scan has passed them they are
      // gone. In the later stretch, "<b" lies inside a tag that backs out after it, and its
      // attributes stand where the first stretch marked some, counted from each stretch's start.
      {"<a b c d e \x01<p><a x='<b c d>' \x01",
       {T("p", 12, 15), T("b", 21, 28, {A("c", "c", 24, 1), A("d", "d", 26, 1)})}},
      // Comments.
      {"<!-- -- --><b>", {T("b", 11, 14)}},
      {"<!----><b>", {T("b", 7, 10)}},
      {"<!-----><b>", {T("b", 8, 11)}},
      {"<!---><b>--><c>", {T("c", 12, 15)}},
      {"<!---><b>-->", {}},
      {"<!--><b>", {T("b", 5, 8)}},
      {"<!--->x<b>", {T("b", 7, 10)}},
      {"<!-- a -- b -><c>", {T("c", 14, 17)}},
      {"<!-- a -- b --><c>", {T("c", 15, 18)}},
      {"<!-- <a href=x>", {T("a", 5, 15, {A("href", "x", 13, 1)})}},
      {"<!-- <a> --><b>", {T("b", 12, 15)}},
      {"<!-- x --->", {}},
      {"<!---->", {}},
      {"<!--", {}},
      {"<!-", {}},
      {"<!", {}},
      {"<!-x-><b>", {T("b", 6, 9)}},
      {"<!--<!--><b>--><c>", {T("b", 9, 12), T("c", 15, 18)}},
      // Two comments in a row with a tag between them: each is skipped to its own end, and
      // what the first one found is no answer for the second.
      {"<!-- x --><b><!-- <c> --><d>", {T("b", 10, 13), T("d", 25, 28)}},
      {"<!-- x --><b><!-- <c>", {T("b", 10, 13), T("c", 18, 21)}},
      // Declarations.
      {"<!DOCTYPE html>\n<p>", {T("p", 16, 19)}},
      {"<!><b>", {T("b", 3, 6)}},
      {"<!>", {}},
      {"<!x '<b>'>\n", {}},
      {"<!x '<b>'>", {T("b", 5, 8)}},
      {"<!'<b>'>", {T("b", 3, 6)}},
      {"<!'<b>'>x", {}},
      {"<!x \"<b>\">\n", {}},
      {"<!x '<b>", {T("b", 5, 8)}},
      {"<!x-y '<b>'>\n", {T("b", 7, 10)}},
      {"<!x --y-- '<b>'>\n", {}},
      {"<!x -- '<b>' -->\n", {}},
      {"<!x -- a - b -- '<c>'>\n", {}},
      {"<!x---- '<b>'>\n", {}},
      {"<!x --->'<b>'\n", {T("b", 9, 12)}},
      {"<!-x '<b>'>\n", {T("b", 6, 9)}},
      {"<!- -><b>", {T("b", 6, 9)}},
      {"<!x\vy '<b>'>\n", {T("b", 7, 10)}},
      {"<!x \f '<b>'>\n", {T("b", 7, 10)}},
      {"<!x\t\n\r '<b>'>\n", {}},
      {"<!x = '<b>'>\n", {T("b", 7, 10)}},
      {"<!x / '<b>'>\n", {T("b", 7, 10)}},
      {"<!x \x80 '<b>'>\n", {T("b", 7, 10)}},
      {"<!x\x01'<b>'>\n", {T("b", 5, 8)}},
      {"<!x'a>' '<b>'>\n", {T("b", 9, 12)}},
      {"<!x 'a'b '<c>'>\n", {}},
      {"<!x '\v\x80=/' '<c>'>\n", {}},
      // The scanner reads nothing before the document's start or at its end.
      {"<a href='&#65", {}},
      {"<a href=&am>", {T("a", 0, 12, {A("href", "&am", 8, 3)})}},
  };
  for (const size_t n : {8, 9, 16, 17, 33, 64, 65}) cases.push_back(manyAttributes(n));
  for (ScannerCase& c : acrossBlockEdges()) cases.push_back(std::move(c));
  return cases;
}

}  // namespace

const std::vector<ScannerCase>& scannerCases() {
  static const std::vector<ScannerCase> cases = buildCases();
  return cases;
}
