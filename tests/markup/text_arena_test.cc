/*
 * Checks how appended slices are stored one after another as NUL-terminated strings in an arena
 * that starts in a caller's 256-byte block and moves to the heap when it outgrows it. The growth
 * table compares capacity, length and heap flag after successive appends, then rereads the earlier
 * strings by offset, since growth may change the data pointer. Further tests cover a long run of
 * small appends and reuse after the length is set to zero. The last two tests check the bytes
 * themselves through a fresh arena, with lowercasing and with no options.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "links/markup/markup.h"
#include "tests/markup/stored_text.h"
#include "tests/support/escape_bytes.h"

namespace {

using namespace std::string_literals;

struct Append {
  std::string slice;
  unsigned options;
};

struct State {
  size_t capacity;
  // Counts the terminating NULs too, so an empty slice in a fresh arena gives 1.
  size_t length;
  int onHeap;
};

struct GrowthCase {
  const char* what;
  // Needs one state for each append: the test reads both lists with the same index.
  std::vector<Append> appends;
  std::vector<State> after;  // the arena after each append
};

std::string bytes(size_t n, char c = 'x') { return std::string(n, c); }

std::string repeat(const std::string& s, size_t k) {
  std::string out;
  for (size_t i = 0; i < k; ++i) out += s;
  return out;
}

TEST(TextArena, GrowthAfterAppends) {
  // Capacity doubles until the raw slice fits; the NUL is counted only after decoding. In the 4096
  // case, 558 in use plus 3533 plus the 5 bytes of the reference is exactly 4096, so that capacity
  // is enough, and decoding leaves 558 + 3534 + 1 = 4093. Counting the NUL with the raw slice
  // would ask for 4097 and give 8192.
  const GrowthCase cases[] = {
      {"an empty slice stores one NUL", {{"", 0}}, {{256, 1, 0}}},
      {"255 bytes and the NUL fill the block exactly", {{bytes(255), 0}}, {{256, 256, 0}}},
      {"256 bytes fit, their NUL does not", {{bytes(256), 0}}, {{512, 257, 1}}},
      {"200 in use, then 56", {{bytes(199), 0}, {bytes(56), 0}}, {{256, 200, 0}, {512, 257, 1}}},
      {"200 in use, then 55", {{bytes(199), 0}, {bytes(55), 0}}, {{256, 200, 0}, {256, 256, 0}}},
      {"room is reserved for the whole slice before decoding",
       {{repeat("&amp;", 60), DecodeReferences}},
       {{512, 61, 1}}},
      {"a decoded value that fits stays in the block", {{bytes(200) + "&lt;", DecodeReferences}}, {{256, 202, 0}}},
      {"557 needed at 512 gives 1024", {{bytes(256), 0}, {bytes(300), 0}}, {{512, 257, 1}, {1024, 558, 1}}},
      {"4096 needed at 1024 gives 4096 at once",
       {{bytes(256), 0}, {bytes(300), 0}, {bytes(3533) + "&amp;", DecodeReferences}},
       {{512, 257, 1}, {1024, 558, 1}, {4096, 4093, 1}}},
      {"the NUL alone can double", {{bytes(256), 0}, {bytes(254), 0}, {"", 0}}, {{512, 257, 1}, {512, 512, 1}, {1024, 513, 1}}},
      {"many doublings from the block", {{bytes(5000), Lowercase}}, {{8192, 5001, 1}}},
  };
  for (const GrowthCase& c : cases) {
    SCOPED_TRACE(c.what);
    char block[256];
    TextArena arena;
    initTextArena(&arena, block, sizeof block);
    std::vector<size_t> offsets;
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.appends.size(); ++i) {
      const std::string& s = c.appends[i].slice;
      // The length before an append is where its string will start.
      offsets.push_back(arena.length);
      appendText(&arena, s.data(), s.data() + s.size(), c.appends[i].options);
      // Copied out now, because a later append may move the storage; reading up to the NUL is
      // enough, as no slice in the table contains one.
      expected.emplace_back(arena.data + offsets.back());
      EXPECT_EQ(arena.capacity, c.after[i].capacity) << "after append " << i;
      EXPECT_EQ(arena.length, c.after[i].length) << "after append " << i;
      EXPECT_EQ(arena.onHeap, c.after[i].onHeap) << "after append " << i;
      EXPECT_EQ(arena.data == block, c.after[i].onHeap == 0) << "after append " << i;
    }
    // Every string recorded by offset reads the same after all the growth.
    for (size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(arena.data + offsets[i], expected[i]) << "string " << i;
    releaseTextArena(&arena);
  }
}

// The strings and their NULs come to 685 bytes, well past the 256-byte block, so the move happens
// partway through the loop.
TEST(TextArena, MovingToTheHeapKeepsEveryStoredByte) {
  char block[256];
  TextArena arena;
  initTextArena(&arena, block, sizeof block);
  std::string all;
  std::vector<size_t> offsets;
  for (int i = 0; i < 100; ++i) {
    const std::string s = "S" + std::to_string(i) + std::string(static_cast<size_t>(i % 7), 'Q');
    offsets.push_back(arena.length);
    appendText(&arena, s.data(), s.data() + s.size(), Lowercase);
    std::string lowered = s;
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    all += lowered;
    all += '\0';
  }
  ASSERT_EQ(arena.length, all.size());
  EXPECT_EQ(arena.onHeap, 1);
  // Built with an explicit length so that the comparison runs past the NULs between strings.
  EXPECT_EQ(std::string(arena.data, arena.length), all);
  EXPECT_STREQ(arena.data + offsets[0], "s0");
  // 99 % 7 is 1, hence a single trailing q.
  EXPECT_STREQ(arena.data + offsets[99], "s99q");
  releaseTextArena(&arena);
}

// Emptying for the next tag keeps the storage: the arena moves to the heap at most once.
TEST(TextArena, ResetLengthReusesGrownStorage) {
  char block[256];
  TextArena arena;
  initTextArena(&arena, block, sizeof block);
  const std::string big = bytes(600);
  appendText(&arena, big.data(), big.data() + big.size(), 0);
  char* const grown = arena.data;
  EXPECT_EQ(arena.capacity, 1024u);
  // Drops the stored strings but leaves data and capacity alone, so the next append writes from
  // the start of the grown storage.
  arena.length = 0;
  const std::string small = "Ab";
  appendText(&arena, small.data(), small.data() + small.size(), Lowercase);
  EXPECT_EQ(arena.data, grown);
  EXPECT_EQ(arena.capacity, 1024u);
  EXPECT_EQ(arena.length, 3u);
  EXPECT_STREQ(arena.data, "ab");
  releaseTextArena(&arena);
}

struct LowercaseCase {
  std::string slice;
  std::string expected;
};

TEST(Lowercase, SliceToStoredString) {
  // The characters @, [, ` and { sit just outside A-Z and a-z in ASCII, so they catch a range
  // check that is off by one. Bytes from 0x80 up must stay unchanged.
  const LowercaseCase cases[] = {
      {"HREF", "href"},
      {"MiXeD-Case_09", "mixed-case_09"},
      {"@[`{AZaz", "@[`{azaz"},
      {"\xc0\xc9\xff\x80", "\xc0\xc9\xff\x80"},
      {"&AMP;", "&amp;"},  // no decoding with Lowercase alone
      {"", ""},
      // Lowering stops at the first NUL; the bytes after it are stored as written.
      {"AB\0CD"s, "ab\0CD"s},
  };
  for (const LowercaseCase& c : cases) {
    SCOPED_TRACE("slice \"" + escapeBytes(c.slice) + "\"");
    EXPECT_EQ(escapeBytes(stored(c.slice, c.slice.size(), Lowercase)), escapeBytes(c.expected));
  }
}

TEST(NoOptions, BytesAreCopiedAsWritten) {
  // The s suffix keeps the bytes after the embedded NUL, which a plain C string would cut off.
  const std::string slice = "A&amp;\0\r\n\xff"s;
  EXPECT_EQ(escapeBytes(stored(slice, slice.size(), 0)), escapeBytes(slice));
}

}  // namespace
