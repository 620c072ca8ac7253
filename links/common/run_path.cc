#include "links/common/run_path.h"

#include <cstdlib>

RunPath chooseRunPath(const RunCpuFlags& cpu, bool plainOnly) {
  if (plainOnly || !cpu.sse2) return RunPath::Plain;
  return cpu.avx2 ? RunPath::Avx2 : RunPath::Sse2;
}

bool plainRunsAsked(const char* value) { return value != nullptr && value[0] == '1' && value[1] == '\0'; }

RunCpuFlags runCpuFlags() {
#if defined(__x86_64__)
  // Asked from static initialisers, perhaps before the runtime's own constructor has run.
  __builtin_cpu_init();
  return RunCpuFlags{true, __builtin_cpu_supports("avx2") != 0};
#else
  return RunCpuFlags{false, false};
#endif
}

bool cpuHasRunPath(RunPath path) {
  const RunCpuFlags cpu = runCpuFlags();
  switch (path) {
    case RunPath::Plain:
      return true;
    case RunPath::Sse2:
      return cpu.sse2;
    case RunPath::Avx2:
      return cpu.avx2;
  }
  return false;
}

namespace {

// Constant-initialised, so set before any reader's initialiser asks; no guarded static,
// which would need the C++ runtime the programs do without.
int gChosenPath = -1;

}  // namespace

RunPath chosenRunPath() {
  if (gChosenPath < 0)
    gChosenPath = static_cast<int>(chooseRunPath(runCpuFlags(), plainRunsAsked(std::getenv("QV_NO_SIMD"))));
  return static_cast<RunPath>(gChosenPath);
}
