// The block classifications: the plain twin against the kinds as written out byte by byte,
// and every wider path against the plain twin for every byte value in every lane, at every
// length a window's last block can have, and at the edge of a page that cannot be read.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "links/structure/block_masks.h"

namespace {

std::vector<VectorPath> pathsOfThisCpu() {
  std::vector<VectorPath> paths;
  for (VectorPath path : {VectorPath::Plain, VectorPath::Sse2, VectorPath::Avx2})
    if (blockPathRuns(path)) paths.push_back(path);
  return paths;
}

const char* pathName(VectorPath path) {
  switch (path) {
    case VectorPath::Plain:
      return "plain";
    case VectorPath::Sse2:
      return "SSE2";
    case VectorPath::Avx2:
      return "AVX2";
  }
  return "?";
}

// Each kind of the full classification, by its field and by what the kind means.
struct Kind {
  const char* name;
  uint64_t BlockMasks::*field;
  bool (*holds)(unsigned char c);
};

const Kind kKinds[] = {
    {"lt", &BlockMasks::lt, [](unsigned char c) { return c == '<'; }},
    {"gt", &BlockMasks::gt, [](unsigned char c) { return c == '>'; }},
    {"doubleQuote", &BlockMasks::doubleQuote, [](unsigned char c) { return c == '"'; }},
    {"singleQuote", &BlockMasks::singleQuote, [](unsigned char c) { return c == '\''; }},
    {"equals", &BlockMasks::equals, [](unsigned char c) { return c == '='; }},
    {"amp", &BlockMasks::amp, [](unsigned char c) { return c == '&'; }},
    {"space", &BlockMasks::space,
     [](unsigned char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }},
    {"slash", &BlockMasks::slash, [](unsigned char c) { return c == '/'; }},
    {"dash", &BlockMasks::dash, [](unsigned char c) { return c == '-'; }},
    {"bang", &BlockMasks::bang, [](unsigned char c) { return c == '!'; }},
    {"nul", &BlockMasks::nul, [](unsigned char c) { return c == 0; }},
    {"cr", &BlockMasks::cr, [](unsigned char c) { return c == '\r'; }},
    {"lf", &BlockMasks::lf, [](unsigned char c) { return c == '\n'; }},
    {"outside", &BlockMasks::outside, [](unsigned char c) { return c < 0x21 || c > 0x7E; }},
};

// The tag scanner's kinds, each from the full ones.
struct TagKind {
  const char* name;
  uint64_t TagMasks::*field;
  uint64_t (*from)(const BlockMasks& m);
};

const TagKind kTagKinds[] = {
    {"lt", &TagMasks::lt, [](const BlockMasks& m) { return m.lt; }},
    {"gt", &TagMasks::gt, [](const BlockMasks& m) { return m.gt; }},
    {"doubleQuote", &TagMasks::doubleQuote, [](const BlockMasks& m) { return m.doubleQuote; }},
    {"singleQuote", &TagMasks::singleQuote, [](const BlockMasks& m) { return m.singleQuote; }},
    {"space", &TagMasks::space, [](const BlockMasks& m) { return m.space; }},
    {"lf", &TagMasks::lf, [](const BlockMasks& m) { return m.lf; }},
    {"nameEnd", &TagMasks::nameEnd, [](const BlockMasks& m) { return m.outside | m.slash | m.equals | m.gt; }},
};

// What every classification of the n bytes at p must give, written out: "" when they do,
// else the first difference. The plain twin is held against the kinds' meanings, each path
// against the plain twin, and nothing may be set past the n bytes.
std::string disagreement(const char* p, size_t n, const std::vector<VectorPath>& paths) {
  BlockMasks plain;
  classifyBlockPlain(p, n, &plain);
  for (const Kind& kind : kKinds) {
    uint64_t want = 0;
    for (size_t i = 0; i < n; ++i)
      if (kind.holds(static_cast<unsigned char>(p[i]))) want |= uint64_t{1} << i;
    if (plain.*kind.field != want) return std::string("plain ") + kind.name;
  }
  for (VectorPath path : paths) {
    BlockMasks got;
    classifyBlockBy(path, p, n, &got);
    for (const Kind& kind : kKinds)
      if (got.*kind.field != plain.*kind.field) return std::string(pathName(path)) + " " + kind.name;
    TagMasks tag;
    classifyTagBlockBy(path, p, n, &tag);
    for (const TagKind& kind : kTagKinds)
      if (tag.*kind.field != kind.from(plain)) return std::string(pathName(path)) + " tag " + kind.name;
    if (classifyStartsBy(path, p, n) != plain.lt) return std::string(pathName(path)) + " starts";
  }
  // And what the readers call, by the path this process chose.
  BlockMasks chosen;
  classifyBlock(p, n, &chosen);
  for (const Kind& kind : kKinds)
    if (chosen.*kind.field != plain.*kind.field) return std::string("chosen ") + kind.name;
  TagMasks tag;
  classifyTagBlock(p, n, &tag);
  for (const TagKind& kind : kTagKinds)
    if (tag.*kind.field != kind.from(plain)) return std::string("chosen tag ") + kind.name;
  if (classifyStarts(p, n) != plain.lt) return "chosen starts";
  return "";
}

// Every byte value in every lane of a whole block, among neighbours of several kinds:
// letters, white space, the marks themselves, NUL and bytes with bit 7 set.
TEST(BlockMasks, EveryByteInEveryLaneAgreesWithThePlainTwin) {
  const std::vector<VectorPath> paths = pathsOfThisCpu();
  std::string names;  // on a CPU without AVX2, that path goes untested: the output says which ran
  for (VectorPath path : paths) names += std::string(names.empty() ? "" : " ") + pathName(path);
  RecordProperty("paths", names);
  const char kBackgrounds[] = {'a', ' ', '<', '"', '\0', '\x80', '\xff', '-'};
  for (char background : kBackgrounds) {
    for (size_t lane = 0; lane < kBlockBytes; ++lane) {
      for (int b = 0; b < 256; ++b) {
        char block[kBlockBytes];
        std::memset(block, background, sizeof block);
        block[lane] = static_cast<char>(b);
        const std::string failure = disagreement(block, kBlockBytes, paths);
        ASSERT_EQ(failure, "") << "byte " << b << " in lane " << lane << " among bytes " << int(background);
      }
    }
  }
}

// A window's last block: every length from 0 to 64, any byte value at any of its positions,
// the bytes in an allocation of exactly that size, so that a sanitized build sees a read past it.
TEST(BlockMasks, EveryShortBlockAgreesAndSetsNothingPastItsEnd) {
  const std::vector<VectorPath> paths = pathsOfThisCpu();
  static const char kMix[] = "<a href=\"x\" t='y'>&amp; -->\r\n\t/! \0\x7f\x80";
  for (size_t n = 0; n <= kBlockBytes; ++n) {
    std::unique_ptr<char[]> buffer(new char[n == 0 ? 1 : n]);
    char* const p = buffer.get();
    for (int b = 0; b < 256; ++b) {
      for (size_t at = 0; at <= n; ++at) {  // at == n: the mix alone
        for (size_t i = 0; i < n; ++i) p[i] = kMix[(i * 7 + static_cast<size_t>(b)) % (sizeof kMix - 1)];
        if (at < n) p[at] = static_cast<char>(b);
        const std::string failure = disagreement(p, n, paths);
        ASSERT_EQ(failure, "") << n << " bytes, byte " << b << " at " << at;
      }
    }
  }
}

// Random blocks at every alignment: many kinds at once in every lane.
TEST(BlockMasks, RandomBlocksAtEveryAlignmentAgree) {
  const std::vector<VectorPath> paths = pathsOfThisCpu();
  std::mt19937 random(20261221);
  static const char kBytes[] =
      "<>\"'=&/-!\r\n\t\v\f \0\x7f\x80\xff"
      "aZ09";
  std::vector<char> text(kBlockBytes + 64);
  for (int round = 0; round < 20000; ++round) {
    for (char& c : text) c = kBytes[random() % (sizeof kBytes - 1)];
    const size_t offset = static_cast<size_t>(round) % 64;
    const size_t n = round % 3 == 0 ? random() % (kBlockBytes + 1) : kBlockBytes;
    const std::string failure = disagreement(text.data() + offset, n, paths);
    ASSERT_EQ(failure, "") << "round " << round;
  }
}

// Blocks that end where an unreadable page begins, and that begin where one ends: a load
// that reached past either edge would end the test with a fault, sanitized or not.
TEST(BlockMasks, NoReadOutsideTheBytesAtAPageEdge) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* const mapping = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  char* const first = static_cast<char*>(mapping);
  char* const readable = first + page;
  ASSERT_EQ(mprotect(first, page, PROT_NONE), 0);
  ASSERT_EQ(mprotect(readable + page, page, PROT_NONE), 0);
  const std::vector<VectorPath> paths = pathsOfThisCpu();
  for (size_t n = 0; n <= kBlockBytes; ++n) {
    for (char* p : {readable + page - n, readable}) {
      for (size_t i = 0; i < n; ++i) p[i] = "<a b='c'>\n"[i % 10];
      const std::string failure = disagreement(p, n, paths);
      EXPECT_EQ(failure, "") << n << " bytes " << (p == readable ? "after" : "before") << " an unreadable page";
    }
  }
  munmap(mapping, 3 * page);
}

// The choice of path: AVX2 only where the CPU has it, the plain twin everywhere under
// QV_NO_SIMD=1; and this process's choice is that function's answer for this CPU.
TEST(BlockPathChoice, TakesOnlyWhatTheCpuHas) {
  const struct {
    VectorCpuFlags cpu;
    bool plainOnly;
    VectorPath want;
  } rows[] = {
      {{false, false}, false, VectorPath::Plain}, {{true, false}, false, VectorPath::Sse2},
      {{true, true}, false, VectorPath::Avx2},    {{false, true}, false, VectorPath::Plain},
      {{false, false}, true, VectorPath::Plain},  {{true, false}, true, VectorPath::Plain},
      {{true, true}, true, VectorPath::Plain},    {{false, true}, true, VectorPath::Plain},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(pathName(chooseVectorPath(row.cpu, row.plainOnly)), std::string(pathName(row.want)))
        << "sse2 " << row.cpu.sse2 << ", avx2 " << row.cpu.avx2 << ", plain asked " << row.plainOnly;
  }
  EXPECT_TRUE(plainVectorsAsked("1"));
  for (const char* other : {"", "0", "11", "yes", " 1"}) EXPECT_FALSE(plainVectorsAsked(other)) << other;
  EXPECT_FALSE(plainVectorsAsked(nullptr));
  const VectorPath mine = chooseVectorPath(vectorCpuFlags(), plainVectorsAsked(std::getenv("QV_NO_SIMD")));
  EXPECT_EQ(pathName(chosenBlockPath()), std::string(pathName(mine)));
  EXPECT_TRUE(blockPathRuns(chosenBlockPath()));
}

}  // namespace
