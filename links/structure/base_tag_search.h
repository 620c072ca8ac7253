// Where a document's bytes may open a base tag: "<base" in any ASCII case, then a byte that
// does not carry the name on (no ASCII letter or digit), or the bytes' end. A reader that
// finds none in what is left of a document knows that no base tag can come: in every
// encoding whose ASCII bytes are the characters they stand for, a tag's name is made of
// the bytes written.
#pragma once

#include "links/structure/vector_path.h"

// The first place in [p, end) that may open a base tag, or end. Where end cuts "<base" or
// comes right after it, the cut place counts: what follows it may go on into a base tag.
const char* findBaseTagOpening(const char* p, const char* end);

// The same search by the path given: the plain one is the reference the others are checked
// against. A path the CPU lacks must not be asked for.
const char* findBaseTagOpeningBy(VectorPath path, const char* p, const char* end);
