// Runs a built program as a user would: arguments, standard streams, exit code.
#pragma once

#include <string>
#include <vector>

struct ProgramInput {
  // Standard input: the data, written through a pipe in these pieces with a
  // pause between them, unless stdinPath is set (a file, FIFO or directory)
  // or stdinClosed is true.
  std::vector<std::string> stdinPieces;
  int pauseMilliseconds = 0;
  std::string stdinPath;
  bool stdinClosed = false;
  // Standard output goes to a temporary file unless one of these is set.
  std::string stdoutPath;
  bool stdoutClosed = false;
};

struct ProgramRun {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1 when the program was ended by a signal
  int signal = 0;
};

ProgramRun runProgram(const std::vector<std::string>& argv, const ProgramInput& input = {});

// Convenience: standard input from one string.
ProgramRun runWithStdin(const std::vector<std::string>& argv, const std::string& data);

// A scratch directory for the whole test binary, removed at exit.
std::string scratchDir();
std::string writeScratchFile(const std::string& name, const std::string& contents);
std::string readFile(const std::string& path);
