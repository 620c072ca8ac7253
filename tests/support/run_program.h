// Runs a built program as a user would: arguments, standard streams, exit code, and the
// peak memory it took.
#pragma once

#include <string>
#include <vector>

#include "tests/support/generated_input.h"

struct ProgramInput {
  // Standard input: the data, written through a pipe in these pieces with a
  // pause between them, then the repeated pieces of stdinRepeated; unless
  // stdinPath is set (a file, FIFO or directory) or stdinClosed is true.
  std::vector<std::string> stdinPieces;
  int pauseMilliseconds = 0;
  Pieces stdinRepeated;
  std::string stdinPath;
  bool stdinClosed = false;
  // Standard output goes to a temporary file unless one of these is set.
  std::string stdoutPath;
  bool stdoutClosed = false;
  // For outputs too large to hold: standard output is read from a pipe as it comes and
  // kept only as outDigest and outHead; out stays empty.
  bool digestOutput = false;
  // A FIFO the program opens by name: fifoData is written into it once the program has
  // opened it, and nothing when the program ends without opening it.
  std::string fifoPath;
  std::string fifoData;
  // When not 0, the program's address space is limited to this many bytes (RLIMIT_AS).
  size_t addressSpaceLimit = 0;
  // NAME=VALUE entries put into the program's environment, over the test's own.
  std::vector<std::string> environment;
};

inline constexpr size_t kOutHead = 1 << 16;

struct ProgramRun {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1 when the program was ended by a signal
  int signal = 0;
  // Only with digestOutput: all of standard output as a digest, and its first kOutHead bytes.
  StreamDigest outDigest;
  std::string outHead;
  bool fifoOpened = false;
  // The child's peak counts the pages it shared with this process when it was forked, so
  // a test that measures keeps nothing large in memory while it starts one.
  long maxRssKilobytes = 0;
  // The processor time it took, user and system: for checks of shape, as a ratio to another run's.
  long cpuMicroseconds = 0;
};

ProgramRun runProgram(const std::vector<std::string>& argv, const ProgramInput& input = {});

// Convenience: standard input from one string.
ProgramRun runWithStdin(const std::vector<std::string>& argv, const std::string& data);

// A scratch directory for the whole test binary, removed at exit.
std::string scratchDir();
std::string writeScratchFile(const std::string& name, const std::string& contents);
std::string readFile(const std::string& path);
