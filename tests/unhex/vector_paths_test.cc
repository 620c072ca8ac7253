// The choice of qvunhex's loops from the CPU's flags: a vectorised loop is taken only where
// the CPU has every feature its code uses, so no flag missing on some CPU can make it die of
// SIGILL; QV_SIMD_LIMIT takes narrower loops than the CPU has; and QV_NO_SIMD=1 takes the
// plain loops everywhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/unhex/runnable_paths.h"
#include "unhex/vector_paths.h"

namespace {

struct FlagsCase {
  const char* name;
  CpuFlags cpu;
  bool sixteens;
  DigitPath digits;
  bool thirtyTwos;
};

void PrintTo(const FlagsCase& row, std::ostream* os) { *os << row.name; }

class ChosenPaths : public testing::TestWithParam<FlagsCase> {};

TEST_P(ChosenPaths, TakeOnlyWhatTheCpuHas) {
  const FlagsCase& row = GetParam();
  const VectorPaths paths = chooseVectorPaths(row.cpu, false);
  EXPECT_EQ(paths.sixteens, row.sixteens);
  EXPECT_EQ(paths.digits, row.digits);
  EXPECT_EQ(paths.thirtyTwos, row.thirtyTwos);
  const VectorPaths plain = chooseVectorPaths(row.cpu, true);
  EXPECT_FALSE(plain.sixteens);
  EXPECT_EQ(plain.digits, DigitPath::Plain);
  EXPECT_FALSE(plain.thirtyTwos);
}

//                                     ssse3  avx2   avx512f bw    vbmi   vbmi2
INSTANTIATE_TEST_SUITE_P(
    Flags, ChosenPaths,
    testing::Values(
        FlagsCase{"NoFeatures", {false, false, false, false, false, false}, false, DigitPath::Plain, false},
        FlagsCase{"Ssse3", {true, false, false, false, false, false}, true, DigitPath::Ssse3, false},
        // AMD Zen 1-3 and many Intel client parts.
        FlagsCase{"Avx2", {true, true, false, false, false, false}, true, DigitPath::Avx2, true},
        // The AVX2 loops end in the SSSE3 ones.
        FlagsCase{"Avx2WithoutSsse3", {false, true, false, false, false, false}, false, DigitPath::Plain, false},
        FlagsCase{"Avx512BwWithoutVbmi", {true, false, true, true, false, false}, true, DigitPath::Ssse3, false},
        FlagsCase{"Avx512BwWithoutVbmiWithAvx2", {true, true, true, true, false, false}, true, DigitPath::Avx2, true},
        // Some CPUs have VBMI and not VBMI2: the wide loop would die there of SIGILL.
        FlagsCase{"VbmiWithoutVbmi2", {true, true, true, true, true, false}, true, DigitPath::Avx2, true},
        FlagsCase{"Vbmi2WithoutVbmi", {true, true, true, true, false, true}, true, DigitPath::Avx2, true},
        FlagsCase{"Vbmi2WithoutBw", {true, true, true, false, true, true}, true, DigitPath::Avx2, true},
        FlagsCase{"Vbmi2WithoutFoundation", {true, true, false, true, true, true}, true, DigitPath::Avx2, true},
        FlagsCase{
            "Vbmi2WithoutFoundationOrAvx2", {true, false, false, true, true, true}, true, DigitPath::Ssse3, false},
        // The units have no AVX-512 loop: the AVX2 one serves them beside the wide digit loop.
        FlagsCase{"EveryFeature", {true, true, true, true, true, true}, true, DigitPath::Wide, true},
        FlagsCase{"EveryAvx512FeatureWithoutAvx2", {true, false, true, true, true, true}, true, DigitPath::Wide, false},
        // The wide loop ends in the SSSE3 one.
        FlagsCase{"Avx512WithoutSsse3", {false, true, true, true, true, true}, false, DigitPath::Plain, false}),
    [](const testing::TestParamInfo<FlagsCase>& row) { return std::string(row.param.name); });

CpuFlags flagsOf(unsigned bits) {
  return CpuFlags{(bits & 1) != 0, (bits & 2) != 0,  (bits & 4) != 0,
                  (bits & 8) != 0, (bits & 16) != 0, (bits & 32) != 0};
}

// Every one of the 64 combinations: the wide loop with SSSE3 and the four AVX-512 flags
// only, else AVX2 with SSSE3, else SSSE3 wherever the CPU has it.
TEST(ChosenPathsForEveryCombination, NeedEveryFeatureTheirCodeUses) {
  for (unsigned bits = 0; bits < 64; ++bits) {
    const CpuFlags cpu = flagsOf(bits);
    const VectorPaths paths = chooseVectorPaths(cpu, false);
    SCOPED_TRACE("flags " + std::to_string(bits));
    const bool wide = (bits & 61) == 61;
    const bool avx2 = (bits & 3) == 3;
    EXPECT_EQ(paths.digits == DigitPath::Wide, wide);
    EXPECT_EQ(paths.digits == DigitPath::Avx2, avx2 && !wide);
    EXPECT_EQ(paths.digits == DigitPath::Ssse3, cpu.ssse3 && !avx2 && !wide);
    EXPECT_EQ(paths.sixteens, cpu.ssse3);
    EXPECT_EQ(paths.thirtyTwos, avx2);
  }
}

// A limit only takes flags away, and only those above it: on every combination, the paths
// it leaves are those of a CPU without the features above it.
TEST(LimitCpuFlags, TakesAwayOnlyTheFeaturesAboveTheLimit) {
  for (unsigned bits = 0; bits < 64; ++bits) {
    SCOPED_TRACE("flags " + std::to_string(bits));
    const CpuFlags cpu = flagsOf(bits);
    for (const char* same : {static_cast<const char*>(nullptr), "", "AVX2", "avx512", "sse2", "avx2 ", "plain"}) {
      const VectorPaths paths = chooseVectorPaths(limitCpuFlags(cpu, same), false);
      const VectorPaths want = chooseVectorPaths(cpu, false);
      EXPECT_EQ(paths.digits, want.digits) << (same ? same : "(unset)");
      EXPECT_EQ(paths.thirtyTwos, want.thirtyTwos) << (same ? same : "(unset)");
    }
    const VectorPaths avx2 = chooseVectorPaths(limitCpuFlags(cpu, "avx2"), false);
    EXPECT_EQ(avx2.digits, (bits & 3) == 3 ? DigitPath::Avx2 : cpu.ssse3 ? DigitPath::Ssse3 : DigitPath::Plain);
    EXPECT_EQ(avx2.thirtyTwos, (bits & 3) == 3);
    EXPECT_EQ(avx2.sixteens, cpu.ssse3);
    const VectorPaths ssse3 = chooseVectorPaths(limitCpuFlags(cpu, "ssse3"), false);
    EXPECT_EQ(ssse3.digits, cpu.ssse3 ? DigitPath::Ssse3 : DigitPath::Plain);
    EXPECT_FALSE(ssse3.thirtyTwos);
    EXPECT_EQ(ssse3.sixteens, cpu.ssse3);
  }
}

TEST(PlainLoopsAsked, OnlyByOne) {
  EXPECT_TRUE(plainLoopsAsked("1"));
  for (const char* other : {"", "0", "11", "yes", " 1", "1 "}) EXPECT_FALSE(plainLoopsAsked(other)) << other;
  EXPECT_FALSE(plainLoopsAsked(nullptr));
}

// The process's own paths come from this CPU's flags and the variables as the suite was run.
TEST(ProcessPaths, AreTheChoiceForThisCpuAndEnvironment) {
  const VectorPaths want = chooseVectorPaths(limitCpuFlags(cpuFlags(), std::getenv("QV_SIMD_LIMIT")),
                                             plainLoopsAsked(std::getenv("QV_NO_SIMD")));
  EXPECT_EQ(vectorPaths().sixteens, want.sixteens);
  EXPECT_EQ(vectorPaths().digits, want.digits);
  EXPECT_EQ(vectorPaths().thirtyTwos, want.thirtyTwos);
}

// Where this CPU has AVX2, the suite checks its loops in-process whatever wider ones it has.
TEST(RunnablePaths, HoldTheAvx2LoopsWhereTheCpuHasThem) {
  const CpuFlags cpu = cpuFlags();
  bool avx2 = false;
  for (const NamedPaths& named : runnablePaths())
    avx2 |= named.paths.digits == DigitPath::Avx2 && named.paths.thirtyTwos;
  EXPECT_EQ(avx2, cpu.ssse3 && cpu.avx2);
}

}  // namespace
