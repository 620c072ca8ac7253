// The -b tokenizer alone, in process, on one file read as UTF-8: the best of N scans in
// ns/byte, with a reporter that only counts the attributes handed over. What the tag reader
// costs apart from reporting, resolving and writing links.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "links/browser/browser_scan.h"

struct LinkReporter {
  size_t attributes;
};

void reportLinks(const MarkupTag* tag, LinkReporter* context) {
  context->attributes += static_cast<size_t>(tag->attributeCount);
}

// Arguments: the file, and the number of scans (default 5).
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: browser_scan_time FILE [SCANS]\n");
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
  size_t attributes = 0;
  for (int i = 0; i < scans; ++i) {
    LinkReporter context{0};
    const auto start = std::chrono::steady_clock::now();
    scanBrowserDocument(&context, document.data(), document.size(), 0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms < best) best = ms;
    attributes = context.attributes;
  }
  std::printf("%.3f ns/byte  %.2f ms  %zu attributes\n", best * 1e6 / static_cast<double>(document.size()), best,
              attributes);
  return 0;
}
