// Which wide instructions the byte searches of the readers take: the widest the CPU runs,
// chosen once at start-up, or the plain loops everywhere when QV_NO_SIMD=1 asks for them
// (to rule the vectorised ones out when a result looks wrong).
#pragma once

enum class VectorPath { Plain, Sse2, Avx2 };

// What the CPU offers the searches: SSE2 is part of every x86-64 CPU, AVX2 is looked up.
struct VectorCpuFlags {
  bool sse2;
  bool avx2;
};

// The widest path: a function of its arguments alone, so that every combination of flags
// can be tried. plainOnly is QV_NO_SIMD=1's asking for the plain loops.
VectorPath chooseVectorPath(const VectorCpuFlags& cpu, bool plainOnly);

// True for the value of QV_NO_SIMD that asks for the plain loops: "1".
bool plainVectorsAsked(const char* value);

// This CPU's flags as the compiler's runtime reads them; all false off x86-64.
VectorCpuFlags vectorCpuFlags();

// The path that chooseVectorPath gives for this CPU and this process's QV_NO_SIMD. Each
// library that searches keeps its own copy, made before main from this same answer.
VectorPath startupVectorPath();
