#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "links/markup/markup.h"
#include "links/structure/base_tag_search.h"
#include "links/structure/block_masks.h"
#include "tests/support/recorded_tag.h"
#include "tests/support/reference_markup.h"
#include "tests/support/tag_invariants.h"

// In place of qvlinks' context: the window, to hold every position against, and the tags seen.
struct LinkReporter {
  const char* document;  // where the document's byte at `offset` lies
  size_t length;         // the bytes the window holds
  std::vector<RecordedTag>* seen;
  size_t offset;
};

// The records are valid only during this call, so everything they point at is checked here.
void reportLinks(const MarkupTag* tag, LinkReporter* context) {
  if (const char* broken = brokenTagInvariant(tag, context->document, context->length))
    checkFailed(broken, __FILE__, __LINE__);
  context->seen->push_back(recordTag(tag, context->document));
  RecordedTag& recorded = context->seen->back();
  recorded.tagStart += context->offset;
  recorded.tagEnd += context->offset;
  for (RecordedAttribute& a : recorded.attributes) a.rawValue += context->offset;
}

namespace {

// The scan fed through a window that ends at each of `ends` in turn and keeps only what the
// scan asks for, each window an exact-size copy so that a read of a dropped byte shows.
std::vector<RecordedTag> scanInWindows(const char* document, size_t size, const std::vector<size_t>& ends,
                                       unsigned scanOptions, VectorPath path = chosenBlockPath()) {
  std::vector<RecordedTag> seen;
  size_t from = 0;
  size_t end = ends.empty() ? size : ends[0];
  std::vector<char> window(document, document + end);
  LinkReporter context{window.data(), end, &seen, 0};
  MarkupScan scan;
  beginMarkupScan(&scan, window.data(), scanOptions);
  scan.blocks.path = path;
  for (size_t i = 1;; ++i) {
    const bool final = end == size;
    const char* keep = scanWindow(&scan, &context, window.data() + (end - from), final);
    if (final) break;
    const size_t keepOffset = from + static_cast<size_t>(keep - window.data());
    FUZZ_CHECK(keepOffset <= end);
    const size_t next = i < ends.size() ? ends[i] : size;
    std::vector<char> moved(document + keepOffset, document + next);
    moveMarkupScan(&scan, keep, moved.data());
    window.swap(moved);
    from = keepOffset;
    end = next;
    context = LinkReporter{window.data(), end - from, &seen, from};
  }
  endMarkupScan(&scan);
  return seen;
}

// Window ends every `step` bytes.
std::vector<size_t> everyStep(size_t size, size_t step) {
  std::vector<size_t> ends;
  for (size_t e = step; e < size; e += step) ends.push_back(e);
  return ends;
}

}  // namespace

void checkStructure(const uint8_t* data, size_t size) {
  const char* const document = reinterpret_cast<const char*>(data);
  // The structural path this process chose against the plain twin's masks, read whole.
  const std::vector<RecordedTag> chosen = scanInWindows(document, size, {}, 0);
  const std::vector<RecordedTag> plain = scanInWindows(document, size, {}, 0, VectorPath::Plain);
  FUZZ_CHECK(chosen == plain);
  // Every path this CPU has, through windows of 1, 7 and 64 bytes: the blocks start again at
  // each window, and a window's last block is short.
  for (VectorPath path : {VectorPath::Plain, VectorPath::Sse2, VectorPath::Avx2}) {
    if (!blockPathRuns(path)) continue;
    for (size_t step : {1, 7, 64}) {
      if (step == 1 && size > 512) continue;  // a window a byte costs the square of the size
      FUZZ_CHECK(scanInWindows(document, size, everyStep(size, step), 0, path) == plain);
    }
  }
  // The raw-text skip reads the blocks too.
  FUZZ_CHECK(scanInWindows(document, size, everyStep(size, 7), SkipRawText) ==
             scanInWindows(document, size, {}, SkipRawText, VectorPath::Plain));
  // The search for a base tag ahead, every path against the plain loop, on a copy of exactly
  // the input's size, so that a load past its end shows.
  const std::vector<char> exact(document, document + size);
  const char* const start = exact.data();
  const char* const plainBase = findBaseTagOpeningBy(VectorPath::Plain, start, start + size);
  for (VectorPath path : {VectorPath::Sse2, VectorPath::Avx2}) {
    if (blockPathRuns(path)) FUZZ_CHECK(findBaseTagOpeningBy(path, start, start + size) == plainBase);
  }
}

void checkScanner(const uint8_t* data, size_t size) {
  const char* const document = reinterpret_cast<const char*>(data);
  const std::string before(document, size);
  std::vector<RecordedTag> seen;
  LinkReporter context{document, size, &seen, 0};
  scanMarkup(&context, document, size);
  FUZZ_CHECK(before.compare(0, size, document, size) == 0);

  // Names, end-tag flags, positions, and values as a reader of the C string sees them.
  const std::vector<RecordedTag> expected = referenceScan(document, size);
  FUZZ_CHECK(seen.size() == expected.size());
  for (size_t t = 0; t < seen.size(); ++t) FUZZ_CHECK(seen[t] == expected[t]);

  // The same input streamed: window ends drawn from its own bytes, so each input has its cuts.
  uint64_t state = 0x9e3779b97f4a7c15u ^ size;
  for (size_t i = 0; i < size && i < 64; ++i) state = (state ^ data[i]) * 0x100000001b3u;
  for (int round = 0; round < 3 && size > 0; ++round) {
    std::vector<size_t> ends;
    const size_t cuts = 1 + (state >> 60) % 6;
    for (size_t c = 0; c < cuts; ++c) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      ends.push_back(static_cast<size_t>((state >> 33) % (size + 1)));
    }
    std::sort(ends.begin(), ends.end());
    FUZZ_CHECK(scanInWindows(document, size, ends, 0) == seen);
    if (round == 0) {
      // The raw-text skip too, whole against streamed.
      std::vector<RecordedTag> skipped;
      LinkReporter whole{document, size, &skipped, 0};
      scanMarkupWithOptions(&whole, document, size, SkipRawText);
      FUZZ_CHECK(scanInWindows(document, size, ends, SkipRawText) == skipped);
    }
  }
  // And one byte at a time, the shortest windows there are.
  if (size <= 512) {
    std::vector<size_t> ends;
    for (size_t e = 1; e < size; ++e) ends.push_back(e);
    FUZZ_CHECK(scanInWindows(document, size, ends, 0) == seen);
  }
}
