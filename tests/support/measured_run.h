// Runs a built program on large input and records, besides its exit, how much memory it
// took at its peak. Its output is read as it comes and kept only as a digest and a head.
#pragma once

#include <string>
#include <vector>

#include "generated_input.h"

struct MeasuredInput {
  std::string stdinPath;  // a file; when empty, these pieces come through a pipe
  Pieces stdinPieces;
  std::string stdoutPath;  // a file such as /dev/full; when empty, a pipe read by the test
  bool stdoutClosed = false;
};

struct MeasuredRun {
  int exitCode = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string err;
  std::string outHead;  // the first kOutHead bytes of standard output
  StreamDigest out;
  long maxRssKilobytes = 0;
};

inline constexpr size_t kOutHead = 1 << 16;

MeasuredRun runMeasured(const std::vector<std::string>& argv, const MeasuredInput& input = {});
