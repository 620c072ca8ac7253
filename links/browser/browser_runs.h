// Where the tokenizer's runs end: the next byte that matters in a tag name, an attribute
// name, an unquoted value and the escaped text of a script, many bytes at a time where the
// CPU allows. White space is the tokenizer's: tab, LF, FF, CR (read as LF) and space.
#pragma once

#include <cstddef>

#include "links/common/byte_classes.h"
#include "links/structure/vector_path.h"

// Each returns the first position at or after p whose byte ends the run, or end.
// Nothing at or after end is read, and nothing before p.
const char* tagNameEnd(const char* p, const char* end);         // white space, "/", ">"
const char* attributeNameEnd(const char* p, const char* end);   // white space, "/", ">", "="
const char* unquotedValueEnd(const char* p, const char* end);   // white space, ">"
const char* escapedScriptStop(const char* p, const char* end);  // "-", "<"
// "&", NUL, CR: what decoding changes, in a value the window goes on after: bytes up to
// `readable` (at or past end) may be loaded, so a value of up to 32 bytes takes one load and
// a mask of its length; a longer one goes 32 or 16 bytes a load.
const char* valueDecodingStopWithin(const char* p, const char* end, const char* readable);

// A tag name read in one load: when the 16 bytes at p lie before end and a name stop (white
// space, "/", ">") comes among them with no NUL before it, the name's length (below 16),
// its bytes lower-cased into out (room for 16); else kNoShortName, out left undefined, and
// the name is read byte by byte. No branch on the name's length.
constexpr size_t kNoShortName = 16;
size_t shortTagName(const char* p, const char* end, char* out);
size_t shortTagNamePlain(const char* p, const char* end, char* out);
size_t shortTagNameBy(VectorPath path, const char* p, const char* end, char* out);

// The plain loops, one byte at a time: what every wider path is checked against.
const char* tagNameEndPlain(const char* p, const char* end);
const char* attributeNameEndPlain(const char* p, const char* end);
const char* unquotedValueEndPlain(const char* p, const char* end);
const char* escapedScriptStopPlain(const char* p, const char* end);
const char* valueDecodingStopPlain(const char* p, const char* end);

// The path the functions above take: startupVectorPath(), the default scanner's too.
VectorPath browserRunPath();

// Each path on its own, for the tests; a path is only called where cpuHasRunPath allows.
const char* tagNameEndBy(VectorPath path, const char* p, const char* end);
const char* attributeNameEndBy(VectorPath path, const char* p, const char* end);
const char* unquotedValueEndBy(VectorPath path, const char* p, const char* end);
const char* escapedScriptStopBy(VectorPath path, const char* p, const char* end);
const char* valueDecodingStopWithinBy(VectorPath path, const char* p, const char* end, const char* readable);

// The tokenizer's byte classes, one table load for each question a tag's states ask.
enum TokenByteClass : unsigned char {
  TokenSpace = 1,         // tab, LF, FF, CR, space
  EndsTagName = 2,        // white space, "/", ">"
  EndsAttributeName = 4,  // white space, "/", ">", "="
  EndsUnquotedValue = 8,  // white space, ">"
};

struct TokenByteTable {
  unsigned char bits[256];
  char nameByte[256];  // the byte lower-cased inside a name; 0 where the name stops or NUL needs replacing
};

constexpr TokenByteTable makeTokenByteTable() {
  TokenByteTable t{};
  for (int c = 0; c < 256; ++c) {
    const bool space = asciiWhitespace(static_cast<char>(c));
    unsigned char b = 0;
    if (space) b |= TokenSpace | EndsTagName | EndsAttributeName | EndsUnquotedValue;
    if (c == '/') b |= EndsTagName | EndsAttributeName;
    if (c == '>') b |= EndsTagName | EndsAttributeName | EndsUnquotedValue;
    if (c == '=') b |= EndsAttributeName;
    t.bits[c] = b;
    t.nameByte[c] = (b & EndsTagName) || c == 0 ? 0 : kLowerAscii.of[c];
  }
  return t;
}

inline constexpr TokenByteTable kTokenBytes = makeTokenByteTable();

inline bool isTokenSpace(char c) { return kTokenBytes.bits[static_cast<unsigned char>(c)] & TokenSpace; }
