// The command line read into what a run does: its options, and which arguments name files.
#pragma once

#include <apr_pools.h>

struct RunOptions {
  unsigned reportOptions;  // ReportOptions
  unsigned scanOptions;    // ScanOptions
  bool archives;           // -W
  const char* base;        // -G, or null
  const char* prefix;      // -P, or null: the later of -G and -P holds
  int firstFile;           // the first argument past the options
  const bool* namesAFile;  // for each argument, whether it names a file
  bool severalFiles;
  const char* programName;  // the last component of argv[0], for messages
};

// Reads the options with apr_getopt; -V and -h, a missing file and a bad -P end the run
// here with their output and exit codes.
RunOptions readCommandLine(apr_pool_t* pool, int argc, const char* const* argv);
