// Whether what is left of a regular file may hold a base tag, looked for before -b reads it:
// where it holds none, its links need not wait to its end for one.
#pragma once

#include <sys/types.h>

// False only when fd is a regular file whose bytes from offset start to its end, read
// now, open no base tag (findBaseTagOpening); true for anything else, a read that fails
// included. Reads through a buffer of its own, so the file's offset stays where it is.
bool baseTagMayLieAhead(int fd, off_t start);
