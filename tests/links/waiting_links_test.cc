// The records that wait for a base, read back as they were kept: in memory, and through the
// temporary file past a bound, its read-back blocks cutting heads and strings anywhere.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "links/report/waiting_links.h"

namespace {

struct Kept {
  size_t line;
  std::string tag, attribute, value;
};

// Lines and lengths of every size a head may count, from 0 past 2^32; names of a byte to
// a few hundred; values empty to past a read-back block.
std::vector<Kept> someRecords(unsigned seed, size_t count) {
  std::mt19937_64 random(seed);
  const size_t lines[] = {0, 1, 127, 128, 16383, 16384, (size_t{1} << 32) + 5, SIZE_MAX};
  const size_t lengths[] = {0, 1, 2, 127, 128, 300, kWaitingReadBlock - 3, kWaitingReadBlock + 17};
  std::vector<Kept> records;
  for (size_t i = 0; i < count; ++i) {
    const bool unusual = random() % 8 == 0;
    Kept k;
    k.line = unusual ? lines[random() % 8] : random() % 200;
    k.tag = std::string(unusual ? 1 + random() % 300 : 1 + random() % 6, static_cast<char>('a' + i % 26));
    k.attribute = std::string(1 + random() % 10, 'h');
    const size_t n = unusual && random() % 4 == 0 ? lengths[random() % 8] : random() % 90;
    for (size_t j = 0; j < n; ++j) k.value += static_cast<char>(random() % 256);
    records.push_back(k);
  }
  // One value past what a short head counts.
  records[count / 2].value.assign((size_t{1} << 24) + 3, 'v');
  return records;
}

void expectReadBack(WaitingLinks* waiting, const std::vector<Kept>& records, const std::string& what) {
  WaitingCursor cursor{0, 0, 0, 0};
  LinkRecord link;
  size_t i = 0;
  for (; nextWaitingLink(waiting, &cursor, &link); ++i) {
    ASSERT_LT(i, records.size()) << what;
    const Kept& k = records[i];
    ASSERT_EQ(link.line, k.line) << what << ", record " << i;
    ASSERT_EQ(std::string(link.tagName, link.tagLength), k.tag) << what << ", record " << i;
    ASSERT_EQ(std::string(link.attribute, link.attributeLength), k.attribute) << what << ", record " << i;
    ASSERT_EQ(std::string(link.value, link.length), k.value) << what << ", record " << i;
  }
  EXPECT_EQ(i, records.size()) << what;
}

TEST(WaitingLinks, RecordsComeBackAsKeptInMemoryAndThroughTheFile) {
  // 0: the default bound, nothing spilled; then bounds that spill after a record or a few.
  for (size_t bound : {size_t{0}, size_t{1}, size_t{100}, size_t{4096}, size_t{70000}}) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      const std::vector<Kept> records = someRecords(seed, bound == 0 ? 2000 : 6000);
      WaitingLinks waiting{};
      waiting.bound = bound;
      for (const Kept& k : records)
        addWaitingLink(&waiting, "page.html",
                       LinkRecord{k.line, k.tag.data(), k.tag.size(), k.attribute.data(), k.attribute.size(),
                                  k.value.data(), k.value.size()});
      ASSERT_STREQ(waitingFileName(&waiting), "page.html");
      const std::string what = "bound " + std::to_string(bound) + ", seed " + std::to_string(seed);
      if (bound != 0) {
        EXPECT_GT(waiting.spilled, 0u) << what;
      }
      expectReadBack(&waiting, records, what);
      // Read twice: the cursor starts the file again.
      expectReadBack(&waiting, records, what + ", again");
      // The next document's records after a clear, in the same file.
      clearWaitingLinks(&waiting);
      const std::vector<Kept> next = someRecords(seed + 10, 500);
      for (const Kept& k : next)
        addWaitingLink(&waiting, "next.html",
                       LinkRecord{k.line, k.tag.data(), k.tag.size(), k.attribute.data(), k.attribute.size(),
                                  k.value.data(), k.value.size()});
      ASSERT_STREQ(waitingFileName(&waiting), "next.html");
      expectReadBack(&waiting, next, what + ", next document");
      releaseWaitingLinks(&waiting);
    }
  }
}

}  // namespace
