/*
 * Runs exitCodeFor over a table of statuses, one test instance per row, and checks each result
 * twice: against the row's own code, and for a low byte that is not zero.
 */
#include <gtest/gtest.h>

#include <apr_errno.h>

#include "unhex/exit_code.h"

namespace {

struct ExitCodeCase {
  apr_status_t status;
  int exitCode;
};

inline void PrintTo(const ExitCodeCase& row, std::ostream* os) { *os << "status " << row.status; }

class ExitCode : public testing::TestWithParam<ExitCodeCase> {};

// The shell sees the low 8 bits: none of these may look like success there.
TEST_P(ExitCode, NeverReadsAsSuccess) {
  const int exitCode = exitCodeFor(GetParam().status);
  EXPECT_EQ(exitCode, GetParam().exitCode);
  EXPECT_NE(exitCode & 0xFF, 0);
}

// 256 and 0x11000 both have a zero low byte, so they must come out as 1.
INSTANTIATE_TEST_SUITE_P(Statuses, ExitCode,
                         testing::Values(ExitCodeCase{9, 9}, ExitCodeCase{28, 28}, ExitCodeCase{255, 255},
                                         ExitCodeCase{256, 1}, ExitCodeCase{APR_EOF, APR_EOF},
                                         ExitCodeCase{0x11000, 1}));

}  // namespace
