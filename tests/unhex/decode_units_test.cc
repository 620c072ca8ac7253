// The hot loop against apr_strtoi64 and against its own plain loop, on every set of loops
// this CPU runs: every pair, runs of good and bad pairs at random, and one bad pair in each
// lane of the sixteen- and thirty-two-unit paths.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <apr_strings.h>

#include "tests/unhex/runnable_paths.h"
#include "unhex/decode_units.h"

namespace {

unsigned char byteByAprStrtoi64(const char* text) {
  return static_cast<unsigned char>(apr_strtoi64(text, nullptr, 16) & 0xFF);
}

// The hot loop takes its own path for two digits: it must give the same bytes.
TEST(DecodeUnits, EveryTwoCharacterPairMatchesAprStrtoi64) {
  std::vector<unsigned char> text;
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      text.push_back(static_cast<unsigned char>(first));
      text.push_back(static_cast<unsigned char>(second));
      text.push_back(static_cast<unsigned char>(first ^ second));  // separators of every kind
    }
  }
  for (const NamedPaths& named : runnablePaths()) {
    std::vector<unsigned char> bytes(65536);
    decodeUnitsOn(named.paths, text.data(), bytes.size(), bytes.data());
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        const char pair[3] = {static_cast<char>(first), static_cast<char>(second), '\0'};
        ASSERT_EQ(bytes[first * 256 + second], byteByAprStrtoi64(pair))
            << named.name << ": characters " << first << " " << second;
      }
    }
  }
}

// Runs of valid digits take the sixteen-at-a-time path; any other pair in a run sends it
// back to the plain loop. Random runs of both kinds, at every alignment and length.
TEST(DecodeUnits, RandomRunsMatchAprStrtoi64AndThePlainLoop) {
  std::mt19937 random(20261221);
  const std::string digits = "0123456789abcdefABCDEF";
  static const char kOthers[] = " \t\n\r\v\f+-xXgG\0\x80\xff";
  const std::string others(kOthers, sizeof kOthers - 1);
  for (int round = 0; round < 400; ++round) {
    const size_t units = random() % 300;
    const int otherEvery = 1 + static_cast<int>(random() % 200);
    std::vector<unsigned char> text(1 + units * 3);  // one byte ahead, so starts are misaligned too
    for (size_t i = 1; i < text.size(); ++i) {
      const bool other = (i % 3 != 0) && random() % otherEvery == 0;
      text[i] = static_cast<unsigned char>(other ? others[random() % others.size()] : digits[random() % digits.size()]);
    }
    std::vector<unsigned char> plain(units);
    decodeUnitsPlain(text.data() + 1, units, plain.data());
    for (size_t u = 0; u < units; ++u) {
      const char pair[3] = {static_cast<char>(text[1 + 3 * u]), static_cast<char>(text[2 + 3 * u]), '\0'};
      ASSERT_EQ(plain[u], byteByAprStrtoi64(pair)) << "round " << round << " unit " << u;
    }
    std::vector<unsigned char> fast(units);
    decodeUnits(text.data() + 1, units, fast.data());
    ASSERT_EQ(fast, plain) << "round " << round;
    for (const NamedPaths& named : runnablePaths()) {
      decodeUnitsOn(named.paths, text.data() + 1, units, fast.data());
      ASSERT_EQ(fast, plain) << named.name << ": round " << round;
    }
  }
}

struct BadPairCase {
  const char* what;
  char first;
  char second;
};

// Sixteen or thirty-two units go the vectorised way only when all their pairs are two
// digits. One pair that is not, in any lane of 16, 32 or 48 units and at any alignment, must
// still give the byte apr_strtoi64 gives it, and the good ones theirs, on every set of loops.
TEST(DecodeUnits, OneBadPairAmongSixteenGoodOnes) {
  const BadPairCase cases[] = {
      {"a space, then a digit", ' ', '7'},
      {"a digit, then a space", '7', ' '},
      {"a slash, just below 0", '/', '1'},
      {"a colon, just above 9", '1', ':'},
      {"an at sign, just below A", '@', 'c'},
      {"a G, just above F", 'G', '2'},
      {"a backquote, just below a", 'e', '`'},
      {"a g, just above f", '9', 'g'},
      {"a plus sign, a sign to apr_strtoi64", '+', '5'},
      {"a minus sign, a sign to apr_strtoi64", '-', '5'},
      {"an x after 0, a prefix to apr_strtoi64", '0', 'x'},
      {"a NUL first", '\0', '3'},
      {"a NUL second", 'b', '\0'},
      {"a digit with bit 7 set", '\xb0', '1'},
      {"a letter with bit 7 set", 'D', '\xc1'},
      {"a tab", '\t', 'f'},
      {"a line feed", 'F', '\n'},
      {"two bad characters", 'z', 'z'},
  };
  const std::string digits = "0123456789abcdefABCDEF";
  for (const BadPairCase& c : cases) {
    std::string failure;
    for (const NamedPaths& named : runnablePaths()) {
      for (size_t count : {16, 32, 48}) {
        for (size_t misaligned = 0; misaligned < 3 && failure.empty(); ++misaligned) {
          for (size_t lane = 0; lane < count && failure.empty(); ++lane) {
            std::vector<unsigned char> text(misaligned + count * 3);
            for (size_t u = 0; u < count; ++u) {
              unsigned char* unit = text.data() + misaligned + 3 * u;
              unit[0] = static_cast<unsigned char>(u == lane ? c.first : digits[(u * 5 + lane) % digits.size()]);
              unit[1] = static_cast<unsigned char>(u == lane ? c.second : digits[(u * 7 + 3) % digits.size()]);
              unit[2] = ' ';
            }
            std::vector<unsigned char> fast(count), plain(count);
            decodeUnitsOn(named.paths, text.data() + misaligned, count, fast.data());
            decodeUnitsPlain(text.data() + misaligned, count, plain.data());
            for (size_t u = 0; u < count && failure.empty(); ++u) {
              const unsigned char* unit = text.data() + misaligned + 3 * u;
              const char pair[3] = {static_cast<char>(unit[0]), static_cast<char>(unit[1]), '\0'};
              if (fast[u] != byteByAprStrtoi64(pair) || fast[u] != plain[u]) {
                failure = named.name + ": the bad pair in lane " + std::to_string(lane) + " of " +
                          std::to_string(count) + ", " + std::to_string(misaligned) + " bytes off: unit " +
                          std::to_string(u) + " gives " + std::to_string(fast[u]) + " instead of " +
                          std::to_string(byteByAprStrtoi64(pair));
              }
            }
          }
        }
      }
    }
    EXPECT_EQ(failure, "") << c.what;
  }
}

}  // namespace
