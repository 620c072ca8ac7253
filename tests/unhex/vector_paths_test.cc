// The choice of qvunhex's loops from the CPU's flags: a vectorised loop is taken only where
// the CPU has every feature its code uses, so no flag missing on some CPU can make it die of
// SIGILL; and QV_NO_SIMD=1 takes the plain loops everywhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "unhex/vector_paths.h"

namespace {

struct FlagsCase {
  const char* name;
  CpuFlags cpu;
  bool sixteens;
  DigitPath digits;
};

void PrintTo(const FlagsCase& row, std::ostream* os) { *os << row.name; }

class ChosenPaths : public testing::TestWithParam<FlagsCase> {};

TEST_P(ChosenPaths, TakeOnlyWhatTheCpuHas) {
  const FlagsCase& row = GetParam();
  const VectorPaths paths = chooseVectorPaths(row.cpu, false);
  EXPECT_EQ(paths.sixteens, row.sixteens);
  EXPECT_EQ(paths.digits, row.digits);
  const VectorPaths plain = chooseVectorPaths(row.cpu, true);
  EXPECT_FALSE(plain.sixteens);
  EXPECT_EQ(plain.digits, DigitPath::Plain);
}

//                                        ssse3  avx512f bw     vbmi   vbmi2
INSTANTIATE_TEST_SUITE_P(
    Flags, ChosenPaths,
    testing::Values(FlagsCase{"NoFeatures", {false, false, false, false, false}, false, DigitPath::Plain},
                    FlagsCase{"Ssse3", {true, false, false, false, false}, true, DigitPath::Ssse3},
                    FlagsCase{"Avx512BwWithoutVbmi", {true, true, true, false, false}, true, DigitPath::Ssse3},
                    // Some CPUs have VBMI and not VBMI2: the wide loop would die there of SIGILL.
                    FlagsCase{"VbmiWithoutVbmi2", {true, true, true, true, false}, true, DigitPath::Ssse3},
                    FlagsCase{"Vbmi2WithoutVbmi", {true, true, true, false, true}, true, DigitPath::Ssse3},
                    FlagsCase{"Vbmi2WithoutBw", {true, true, false, true, true}, true, DigitPath::Ssse3},
                    FlagsCase{"Vbmi2WithoutFoundation", {true, false, true, true, true}, true, DigitPath::Ssse3},
                    FlagsCase{"EveryAvx512Feature", {true, true, true, true, true}, true, DigitPath::Wide},
                    // The wide loop ends in the SSSE3 one.
                    FlagsCase{"Avx512WithoutSsse3", {false, true, true, true, true}, false, DigitPath::Plain}),
    [](const testing::TestParamInfo<FlagsCase>& row) { return std::string(row.param.name); });

// Every one of the 32 combinations: the wide loop with all five flags only, SSSE3 wherever the
// CPU has it and the wide loop is not taken.
TEST(ChosenPathsForEveryCombination, NeedEveryFeatureTheirCodeUses) {
  for (unsigned bits = 0; bits < 32; ++bits) {
    const CpuFlags cpu{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
    const VectorPaths paths = chooseVectorPaths(cpu, false);
    SCOPED_TRACE("flags " + std::to_string(bits));
    EXPECT_EQ(paths.digits == DigitPath::Wide, bits == 31);
    EXPECT_EQ(paths.digits == DigitPath::Ssse3, cpu.ssse3 && bits != 31);
    EXPECT_EQ(paths.sixteens, cpu.ssse3);
  }
}

TEST(PlainLoopsAsked, OnlyByOne) {
  EXPECT_TRUE(plainLoopsAsked("1"));
  for (const char* other : {"", "0", "11", "yes", " 1", "1 "}) EXPECT_FALSE(plainLoopsAsked(other)) << other;
  EXPECT_FALSE(plainLoopsAsked(nullptr));
}

// The process's own paths come from this CPU's flags and the variable as the suite was run.
TEST(ProcessPaths, AreTheChoiceForThisCpuAndEnvironment) {
  const VectorPaths want = chooseVectorPaths(cpuFlags(), plainLoopsAsked(std::getenv("QV_NO_SIMD")));
  EXPECT_EQ(vectorPaths().sixteens, want.sixteens);
  EXPECT_EQ(vectorPaths().digits, want.digits);
}

}  // namespace
