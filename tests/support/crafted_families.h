// Documents built to make a scan that remembers nothing read the same bytes again and
// again; the equivalence tests use them at a moderate size, the scaling benchmark at large ones.
#pragma once

#include <cstddef>
#include <string>

inline std::string repeatText(const std::string& piece, size_t k) {
  std::string out;
  out.reserve(piece.size() * k);
  for (size_t i = 0; i < k; ++i) out += piece;
  return out;
}

struct CraftedFamily {
  const char* name;
  std::string (*build)(size_t k);
};

inline const CraftedFamily kCraftedFamilies[] = {
    // Every "<b" is an attribute of "<a" and a tag of its own; the final "=" backs them all out.
    {"attr-lt-backout", [](size_t k) { return "<a" + repeatText(" <b", k) + " x='v'="; }},
    {"tag-run-backout", [](size_t k) { return repeatText("<a ", k) + "\x01"; }},
    // One long name: every "<" in it starts a tag whose name runs to the same end.
    {"lt-run-backout", [](size_t k) { return repeatText("<", k) + "\x01"; }},
    {"lt-run-attr-backout", [](size_t k) { return repeatText("<", k) + " x \x01"; }},
    {"end-tag-name-backout", [](size_t k) { return "</" + repeatText("a<", k) + "a ="; }},
    {"end-tag-run", [](size_t k) { return repeatText("</a", k) + " x"; }},
    {"unquoted-value-backout", [](size_t k) { return "<a" + repeatText(" x=<b", k) + " \x01"; }},
    // Declarations inside a long failing one: each reads on to the same failure.
    {"nested-declarations",
     [](size_t k) { return "<!a" + repeatText("<!a", k) + "--" + repeatText("t", k) + "--" + "\x01"; }},
    {"declaration-strings", [](size_t k) { return "<!x" + repeatText(" '<!x'", k) + " \x01"; }},
    {"declaration-comment", [](size_t k) { return "<!x --" + repeatText("<! ", k) + "--\x01"; }},
    {"unterminated-comments", [](size_t k) { return repeatText("<!--", k) + repeatText("x", k); }},
    {"comments-in-unterminated", [](size_t k) { return "<!--" + repeatText("<!-- - ", k); }},
    // Quoted values holding line feeds and tags, backed out at the end.
    {"quoted-lf-backout", [](size_t k) { return "<a" + repeatText(" x='<a\n'", k) + " ="; }},
    {"quoted-lf-inner-tags", [](size_t k) { return "<a x='" + repeatText("<a\n", k) + "' =>"; }},
    {"quoted-lf-dropped", [](size_t k) { return repeatText("<a x='\n>", k); }},
    {"quote-parity", [](size_t k) { return repeatText("<a x='", k) + "' =>"; }},
    // Re-reads nothing: one complete tag as large as the families' backed-out ones, for comparison.
    {"one-tag-many-attributes", [](size_t k) { return "<a" + repeatText(" b", k) + ">"; }},
};

// What a scan meets on an ordinary page; its time per byte is the baseline.
inline std::string realisticHtml(size_t k) {
  return repeatText(
      "<p class=\"item\"><a href=\"/page?id=1&amp;x=2\" title='Link'>text</a>"
      "<img src=img.png alt=\"\"><!-- note --></p>\n",
      k);
}
