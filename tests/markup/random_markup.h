// Random documents made of the pieces that steer the scan, biased toward markup so that
// tags get far enough to matter: the equivalence and streaming tests draw from them.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

inline const std::vector<std::string>& markupPieces() {
  using namespace std::string_literals;
  static const std::vector<std::string> p = {
      "<",   ">",   "/",     "=",    "'",   "\"",  "!",     "-",    "?",    " ",    "\n",   "\t",
      "\v",  "\r",  "a",     "B",    "&",   "#",   ";",     "x",    "\x01", "\x7f", "\x80", "\xff",
      "\0"s, "<a ", "href=", "<!--", "-->", "<!x", "&amp;", "&#65", "</",   "<b>",
  };
  return p;
}

// A document of `pieces` pieces, each drawn from markupPieces().
inline std::string randomMarkup(std::mt19937* random, size_t pieces) {
  const std::vector<std::string>& p = markupPieces();
  std::string document;
  for (size_t j = 0; j < pieces; ++j) document += p[std::uniform_int_distribution<size_t>(0, p.size() - 1)(*random)];
  return document;
}
