// Where a run of one byte class ends: the tag scanner's name, white-space and
// unquoted-value loops, classified many bytes at a time where the CPU allows.
#pragma once

#include "links/structure/vector_path.h"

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
// functions above take; a path is only called where cpuHasRunPath allows it. The choice is
// the structural layer's, made by the same function from the same flags.
using RunPath = VectorPath;
bool cpuHasRunPath(RunPath path);

using RunCpuFlags = VectorCpuFlags;

// The widest path the functions above take (plainOnly is QV_NO_SIMD=1's asking for the plain loops).
inline RunPath chooseRunPath(const RunCpuFlags& cpu, bool plainOnly) { return chooseVectorPath(cpu, plainOnly); }

// True for the value of QV_NO_SIMD that asks for the plain loops: "1".
inline bool plainRunsAsked(const char* value) { return plainVectorsAsked(value); }

// The path this process took at start-up.
RunPath chosenRunPath();
const char* skipSpaceRunBy(RunPath path, const char* p, const char* end);
const char* skipNameRunBy(RunPath path, const char* p, const char* end);
const char* findUnquotedValueEndBy(RunPath path, const char* p, const char* end);
