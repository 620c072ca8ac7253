// Where a run of one byte class ends: the tag scanner's name, white-space and
// unquoted-value loops, classified many bytes at a time where the CPU allows.
#pragma once

#include "links/common/run_path.h"

// Each returns the first position at or after p whose byte ends the run, or end.
// Nothing at or after end is read, and nothing before p.
const char* skipSpaceRun(const char* p, const char* end);          // runs of SpaceByte
const char* skipNameRun(const char* p, const char* end);           // runs of NameByte
const char* findUnquotedValueEnd(const char* p, const char* end);  // up to a ValueEndByte

// The plain loops, one byte at a time: what every wider path is checked against.
const char* skipSpaceRunPlain(const char* p, const char* end);
const char* skipNameRunPlain(const char* p, const char* end);
const char* findUnquotedValueEndPlain(const char* p, const char* end);

// Each path on its own, so that the tests can check every one this CPU has, whichever the
// functions above take (chosenRunPath()); a path is only called where cpuHasRunPath allows it.
const char* skipSpaceRunBy(RunPath path, const char* p, const char* end);
const char* skipNameRunBy(RunPath path, const char* p, const char* end);
const char* findUnquotedValueEndBy(RunPath path, const char* p, const char* end);
