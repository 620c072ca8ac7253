// The -b tokenizer alone, in process, on one file read as UTF-8: the best of N scans in
// ns/byte, with a reporter that only counts the attributes handed over. What the tag reader
// costs apart from reporting, resolving and writing links.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/best_of_scans.h"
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
  const std::vector<char> document = readWholeFile(argv[1]);
  LinkReporter context{0};
  const double best = bestOfScans(argc > 2 ? std::atoi(argv[2]) : 5, [&] {
    context = LinkReporter{0};
    scanBrowserDocument(&context, document.data(), document.size(), 0);
  });
  std::printf("%.3f ns/byte  %.2f ms  %zu attributes\n", best * 1e6 / static_cast<double>(document.size()), best,
              context.attributes);
  return 0;
}
