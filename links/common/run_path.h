// Which width the run searches of both readers take: chosen once for the process, from
// what the CPU offers and QV_NO_SIMD, so that QV_NO_SIMD=1 rules the vectorised loops out
// everywhere when a result looks wrong.
#pragma once

enum class RunPath { Plain, Sse2, Avx2 };

// What the CPU offers the searches: SSE2 is part of every x86-64 CPU, AVX2 is looked up.
struct RunCpuFlags {
  bool sse2;
  bool avx2;
};

// The widest path allowed: a function of its arguments alone, so that every combination of
// flags can be tried. plainOnly is QV_NO_SIMD=1's asking for the plain loops.
RunPath chooseRunPath(const RunCpuFlags& cpu, bool plainOnly);

// True for the value of QV_NO_SIMD that asks for the plain loops: "1".
bool plainRunsAsked(const char* value);

// This CPU's flags; false for both where the searches have no wide form.
RunCpuFlags runCpuFlags();

bool cpuHasRunPath(RunPath path);

// The path of this process, decided on the first call (each reader asks before main) and
// the same for every reader after it.
RunPath chosenRunPath();
