// The generated tables are what their scripts write from the data: nobody edits them by hand.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

// Runs each generator script with Python and compares what it prints with the committed table, so
// an edit to only one of them fails.
struct Generated {
  const char* script;
  const char* output;
};

const Generated kGenerated[] = {
    {"links/browser_text/named_ref_table.py", "links/browser_text/named_ref_table.cc"},
    {"links/browser_text/encoding_labels.py", "links/browser_text/encoding_labels.cc"},
};

TEST(GeneratedTables, CommittedFileIsWhatTheScriptWrites) {
  for (const Generated& g : kGenerated) {
    std::string source = QV_SOURCE_DIR;
    ProgramRun run = runProgram({QV_PYTHON3_PATH, source + "/" + g.script});
    // Stops here because the output of a failed script is not worth comparing.
    ASSERT_EQ(run.exitCode, 0) << g.script << ": " << run.err;
    std::string committed = readFile(source + "/" + g.output);
    // Compared as a bool so that a mismatch does not print both tables whole.
    EXPECT_TRUE(run.out == committed) << g.output << " differs from what " << g.script
                                      << " writes: run it again and commit its output";
  }
}

}  // namespace
