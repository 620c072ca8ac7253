// The scan alone, in process, on one file: the best of N scans in ns/byte. Two builds
// compared by turns on one CPU (taskset) show changes of a few percent that the
// whole-program bench, with its reads and page faults, does not.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/best_of_scans.h"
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
  const std::vector<char> document = readWholeFile(argv[1]);
  LinkReporter context{0};
  const double best = bestOfScans(argc > 2 ? std::atoi(argv[2]) : 5, [&] {
    context = LinkReporter{0};
    scanMarkup(&context, document.data(), document.size());
  });
  std::printf("%.3f ns/byte  %.2f ms  %zu tags\n", best * 1e6 / static_cast<double>(document.size()), best,
              context.tags);
  return 0;
}
