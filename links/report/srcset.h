// The candidate URLs of a srcset or imagesrcset value, split as HTML's srcset parsing
// splits them: a URL runs to the next whitespace and may hold commas; commas that end a
// URL are dropped; a candidate's descriptors run to the next comma outside parentheses.
#pragma once

#include <cstddef>

struct SrcsetCandidate {
  const char* url;  // the URL of the candidate, within the value
  size_t length;    // never 0
};

// Finds the first candidate at or after *position; true with *position past its
// descriptors, or false once none is left.
bool nextSrcsetCandidate(const char** position, const char* end, SrcsetCandidate* candidate);

// The same, keeping only the candidates a browser keeps: those whose descriptors are valid
// (a width "Nw" with N above 0, a density "Fx" not below 0, "Nh" beside a width only), each
// at most once and a density never beside a width or a height.
bool nextValidSrcsetCandidate(const char** position, const char* end, SrcsetCandidate* candidate);
