#include "unhex/vector_paths.h"

#include <cstdlib>
#include <cstring>

VectorPaths chooseVectorPaths(const CpuFlags& cpu, bool plainOnly) {
  if (plainOnly) return VectorPaths{false, DigitPath::Plain, false};
  // The wide and the AVX2 loops hand their last blocks to the SSSE3 ones, so they need that too.
  const bool wide = cpu.ssse3 && cpu.avx512f && cpu.avx512bw && cpu.avx512vbmi && cpu.avx512vbmi2;
  const bool avx2 = cpu.ssse3 && cpu.avx2;
  const DigitPath digits = wide        ? DigitPath::Wide
                           : avx2      ? DigitPath::Avx2
                           : cpu.ssse3 ? DigitPath::Ssse3
                                       : DigitPath::Plain;
  return VectorPaths{cpu.ssse3, digits, avx2};
}

bool plainLoopsAsked(const char* value) { return value != nullptr && value[0] == '1' && value[1] == '\0'; }

CpuFlags limitCpuFlags(const CpuFlags& cpu, const char* limit) {
  CpuFlags kept = cpu;
  if (limit == nullptr) return kept;
  const bool ssse3 = std::strcmp(limit, "ssse3") == 0;
  if (!ssse3 && std::strcmp(limit, "avx2") != 0) return kept;
  kept.avx512f = kept.avx512bw = kept.avx512vbmi = kept.avx512vbmi2 = false;
  if (ssse3) kept.avx2 = false;
  return kept;
}

CpuFlags cpuFlags() {
#if defined(__x86_64__) || defined(__i386__)
  // Safe also before the runtime's own constructor has run.
  __builtin_cpu_init();
  return CpuFlags{__builtin_cpu_supports("ssse3") != 0,      __builtin_cpu_supports("avx2") != 0,
                  __builtin_cpu_supports("avx512f") != 0,    __builtin_cpu_supports("avx512bw") != 0,
                  __builtin_cpu_supports("avx512vbmi") != 0, __builtin_cpu_supports("avx512vbmi2") != 0};
#else
  return CpuFlags{false, false, false, false, false, false};
#endif
}

namespace {

// Chosen before main, once: a local static would need the C++ runtime's guard, and
// qvunhex links no C++ library.
const VectorPaths kPaths = chooseVectorPaths(limitCpuFlags(cpuFlags(), std::getenv("QV_SIMD_LIMIT")),
                                             plainLoopsAsked(std::getenv("QV_NO_SIMD")));

}  // namespace

const VectorPaths& vectorPaths() { return kPaths; }
