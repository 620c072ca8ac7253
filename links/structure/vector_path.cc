/*
 * Joins the CPU's flags and the environment's wish into one path, worked out afresh on each call
 * as nothing is cached here.
 */
#include "links/structure/vector_path.h"

#include <cstdlib>

VectorPath chooseVectorPath(const VectorCpuFlags& cpu, bool plainOnly) {
  // Without sse2 the avx2 flag is not looked at: {false, true} gives Plain.
  if (plainOnly || !cpu.sse2) return VectorPath::Plain;
  return cpu.avx2 ? VectorPath::Avx2 : VectorPath::Sse2;
}

// An unset variable arrives as null; "10" fails at its second byte.
bool plainVectorsAsked(const char* value) { return value != nullptr && value[0] == '1' && value[1] == '\0'; }

VectorCpuFlags vectorCpuFlags() {
#if defined(__x86_64__)
  // The runtime's own constructor may not have run yet.
  __builtin_cpu_init();
  return VectorCpuFlags{true, __builtin_cpu_supports("avx2") != 0};
#else
  return VectorCpuFlags{false, false};
#endif
}

VectorPath startupVectorPath() {
  return chooseVectorPath(vectorCpuFlags(), plainVectorsAsked(std::getenv("QV_NO_SIMD")));
}
