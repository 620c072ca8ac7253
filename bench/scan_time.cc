// The scan alone, in process, on one file: the best of N scans in ns/byte. Two builds
// compared by turns on one CPU (taskset) show changes of a few percent that the
// whole-program bench, with its reads and page faults, does not.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "links/markup/markup.h"

struct LinkReporter {
  size_t tags;
};

void reportLinks(const MarkupTag* tag, LinkReporter* context) { context->tags += tag->name[0] != '\0'; }

// Arguments: the file, and the number of scans (default 5).
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scan_time FILE [SCANS]\n");
    return 2;
  }
  FILE* file = std::fopen(argv[1], "rb");
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<char> document;
  char block[1 << 16];
  for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) document.insert(document.end(), block, block + n);
  std::fclose(file);
  const int scans = argc > 2 ? std::atoi(argv[2]) : 5;
  double best = 1e300;
  size_t tags = 0;
  for (int i = 0; i < scans; ++i) {
    LinkReporter context{0};
    const auto start = std::chrono::steady_clock::now();
    scanMarkup(&context, document.data(), document.size());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms < best) best = ms;
    tags = context.tags;
  }
  std::printf("%.3f ns/byte  %.2f ms  %zu tags\n", best * 1e6 / static_cast<double>(document.size()), best, tags);
  return 0;
}
