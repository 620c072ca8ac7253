// Where the tokenizer's runs end: the next byte that matters in a tag name, an attribute
// name, an unquoted value and the escaped text of a script, many bytes at a time where the
// CPU allows. White space is the tokenizer's: tab, LF, FF, CR (read as LF) and space.
#pragma once

// Each returns the first position at or after p whose byte ends the run, or end.
// Nothing at or after end is read, and nothing before p.
const char* tagNameEnd(const char* p, const char* end);        // white space, "/", ">"
const char* attributeNameEnd(const char* p, const char* end);  // white space, "/", ">", "="
const char* unquotedValueEnd(const char* p, const char* end);  // white space, ">"
const char* escapedScriptStop(const char* p, const char* end); // "-", "<"

// The plain loops, one byte at a time: what every wider path is checked against.
const char* tagNameEndPlain(const char* p, const char* end);
const char* attributeNameEndPlain(const char* p, const char* end);
const char* unquotedValueEndPlain(const char* p, const char* end);
const char* escapedScriptStopPlain(const char* p, const char* end);

// Each path on its own, for the tests; a path is only called where browserRunPathOnCpu allows.
enum class BrowserRunPath { Plain, Sse2, Avx2 };
bool browserRunPathOnCpu(BrowserRunPath path);
const char* tagNameEndBy(BrowserRunPath path, const char* p, const char* end);
const char* attributeNameEndBy(BrowserRunPath path, const char* p, const char* end);
const char* unquotedValueEndBy(BrowserRunPath path, const char* p, const char* end);
const char* escapedScriptStopBy(BrowserRunPath path, const char* p, const char* end);

// The tokenizer's white space.
inline bool isTokenSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r'; }
