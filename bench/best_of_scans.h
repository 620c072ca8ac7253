// What the in-process scan timers share: the file read whole, and the best of N timed scans.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The file's bytes, or exit 1 with the reason when it cannot be opened.
inline std::vector<char> readWholeFile(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::perror(path);
    std::exit(1);
  }
  std::vector<char> document;
  char block[1 << 16];
  for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) document.insert(document.end(), block, block + n);
  std::fclose(file);
  return document;
}

// The fastest of `scans` calls of scan(), in milliseconds.
template <class Scan>
double bestOfScans(int scans, Scan scan) {
  double best = 1e300;
  for (int i = 0; i < scans; ++i) {
    const auto start = std::chrono::steady_clock::now();
    scan();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms < best) best = ms;
  }
  return best;
}
