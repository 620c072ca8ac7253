// Time per byte of the scan on documents that make a forgetful scanner re-read text,
// at doubling sizes: a flat ns/byte column is a linear scan.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "links/markup/markup.h"
#include "tests/support/crafted_families.h"

struct LinkReporter {
  size_t tags;
};

void reportLinks(const MarkupTag* tag, LinkReporter* context) { context->tags += tag->name[0] != '\0'; }

namespace {

// The best of a few runs, in milliseconds, so that one preempted run does not count.
double bestScanMs(const std::string& document, size_t* tags) {
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    LinkReporter context{0};
    const auto start = std::chrono::steady_clock::now();
    scanMarkup(&context, document.data(), document.size());
    const auto stop = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(stop - start).count();
    if (ms < best) best = ms;
    *tags = context.tags;
  }
  return best;
}

void measure(const char* name, std::string (*build)(size_t), size_t fromK, int doublings) {
  for (size_t k = fromK, i = 0; i <= static_cast<size_t>(doublings); ++i, k *= 2) {
    const std::string document = build(k);
    size_t tags = 0;
    const double ms = bestScanMs(document, &tags);
    std::printf("%-26s %9zu %11zu %10.3f %8.3f %9zu\n", name, k, document.size(), ms,
                ms * 1e6 / static_cast<double>(document.size()), tags);
    std::fflush(stdout);
  }
}

}  // namespace

// Arguments: the first k (default 25000), the number of doublings (default 5) and
// optionally the one family to measure.
int main(int argc, char** argv) {
  const size_t fromK = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 25000;
  const int doublings = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string only = argc > 3 ? argv[3] : "";
  std::printf("%-26s %9s %11s %10s %8s %9s\n", "family", "k", "bytes", "ms", "ns/byte", "tags");
  for (const CraftedFamily& family : kCraftedFamilies) {
    if (only.empty() || only == family.name) measure(family.name, family.build, fromK, doublings);
  }
  // Its snippet is some forty times a family's piece, so it starts at a smaller k.
  if (only.empty() || only == "realistic-html") measure("realistic-html", realisticHtml, fromK / 25 ? fromK / 25 : 1, doublings);
  return 0;
}
