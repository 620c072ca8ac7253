// Every set of loops this CPU can run, so that each is checked here whatever the process
// chose: the CPU's own choice, then those that QV_SIMD_LIMIT and QV_NO_SIMD make.
#pragma once

#include <string>
#include <vector>

#include "unhex/vector_paths.h"

struct NamedPaths {
  std::string name;
  VectorPaths paths;
};

inline std::vector<NamedPaths> runnablePaths() {
  const CpuFlags cpu = cpuFlags();
  const NamedPaths all[] = {
      {"widest", chooseVectorPaths(cpu, false)},
      {"avx2", chooseVectorPaths(limitCpuFlags(cpu, "avx2"), false)},
      {"ssse3", chooseVectorPaths(limitCpuFlags(cpu, "ssse3"), false)},
      {"plain", chooseVectorPaths(cpu, true)},
  };
  std::vector<NamedPaths> distinct;
  for (const NamedPaths& named : all) {
    bool seen = false;
    for (const NamedPaths& kept : distinct)
      seen |= kept.paths.sixteens == named.paths.sixteens && kept.paths.digits == named.paths.digits &&
              kept.paths.thirtyTwos == named.paths.thirtyTwos;
    if (!seen) distinct.push_back(named);
  }
  return distinct;
}
