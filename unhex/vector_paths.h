// Which loops qvunhex decodes with: the widest the CPU can run, chosen once, or the plain
// ones everywhere when QV_NO_SIMD=1 asks for them (to rule the vectorised loops out when a
// result looks wrong). QV_SIMD_LIMIT caps the choice below what the CPU has, so that the
// narrower loops can be run and timed on a machine that has wider ones.
#pragma once

// What the CPU (and the system, for the wide registers' state) offers, one flag a feature.
struct CpuFlags {
  bool ssse3;
  bool avx2;
  bool avx512f;
  bool avx512bw;
  bool avx512vbmi;
  bool avx512vbmi2;
};

enum class DigitPath { Plain, Ssse3, Avx2, Wide };

struct VectorPaths {
  bool sixteens;     // decodeUnits' sixteen units a time and strict reading's groups: SSSE3
  DigitPath digits;  // plain hex's blocks: 64 bytes a time needs every feature its code uses
  bool thirtyTwos;   // decodeUnits' thirty-two units a time: AVX2
};

// A function of its arguments alone, so that every combination of flags can be tried.
VectorPaths chooseVectorPaths(const CpuFlags& cpu, bool plainOnly);

// True for the value of QV_NO_SIMD that asks for the plain loops: "1".
bool plainLoopsAsked(const char* value);

// The flags with those above the value of QV_SIMD_LIMIT cleared: "avx2" keeps AVX-512 out,
// "ssse3" AVX2 too; no value or any other leaves them as they are.
CpuFlags limitCpuFlags(const CpuFlags& cpu, const char* limit);

// This CPU's flags, as the compiler's runtime reads them; all false off x86.
CpuFlags cpuFlags();

// The paths of this process, chosen at start-up from cpuFlags(), QV_SIMD_LIMIT and QV_NO_SIMD.
const VectorPaths& vectorPaths();
