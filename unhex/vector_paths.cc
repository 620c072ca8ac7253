#include "unhex/vector_paths.h"

#include <cstdlib>

VectorPaths chooseVectorPaths(const CpuFlags& cpu, bool plainOnly) {
  if (plainOnly) return VectorPaths{false, DigitPath::Plain};
  // The wide loop hands its last blocks to the SSSE3 one, so it needs that too.
  const bool wide = cpu.ssse3 && cpu.avx512f && cpu.avx512bw && cpu.avx512vbmi && cpu.avx512vbmi2;
  return VectorPaths{cpu.ssse3, wide ? DigitPath::Wide : cpu.ssse3 ? DigitPath::Ssse3 : DigitPath::Plain};
}

bool plainLoopsAsked(const char* value) { return value != nullptr && value[0] == '1' && value[1] == '\0'; }

CpuFlags cpuFlags() {
#if defined(__x86_64__) || defined(__i386__)
  // Safe also before the runtime's own constructor has run.
  __builtin_cpu_init();
  return CpuFlags{__builtin_cpu_supports("ssse3") != 0, __builtin_cpu_supports("avx512f") != 0,
                  __builtin_cpu_supports("avx512bw") != 0, __builtin_cpu_supports("avx512vbmi") != 0,
                  __builtin_cpu_supports("avx512vbmi2") != 0};
#else
  return CpuFlags{false, false, false, false, false};
#endif
}

namespace {

// Chosen before main, once: a local static would need the C++ runtime's guard, and
// qvunhex links no C++ library.
const VectorPaths kPaths = chooseVectorPaths(cpuFlags(), plainLoopsAsked(std::getenv("QV_NO_SIMD")));

}  // namespace

const VectorPaths& vectorPaths() { return kPaths; }
