// The hot loop against apr_strtoi64 and against its own plain loop: every pair, runs of
// good and bad pairs at random, and one bad pair in each lane of the sixteen-unit path.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <apr_strings.h>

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
  std::vector<unsigned char> bytes(65536);
  decodeUnits(text.data(), bytes.size(), bytes.data());
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const char pair[3] = {static_cast<char>(first), static_cast<char>(second), '\0'};
      ASSERT_EQ(bytes[first * 256 + second], byteByAprStrtoi64(pair)) << "characters " << first << " " << second;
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
    std::vector<unsigned char> fast(units), plain(units);
    decodeUnits(text.data() + 1, units, fast.data());
    decodeUnitsPlain(text.data() + 1, units, plain.data());
    for (size_t u = 0; u < units; ++u) {
      const char pair[3] = {static_cast<char>(text[1 + 3 * u]), static_cast<char>(text[2 + 3 * u]), '\0'};
      ASSERT_EQ(fast[u], byteByAprStrtoi64(pair)) << "round " << round << " unit " << u;
    }
    ASSERT_EQ(fast, plain) << "round " << round;
  }
}

struct BadPairCase {
  const char* what;
  char first;
  char second;
};

// Sixteen units go the vectorised way only when all sixteen pairs are two digits. One pair
// that is not, in any lane and at any alignment, must still give the byte apr_strtoi64
// gives it, and the fifteen good ones theirs.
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
    for (size_t misaligned = 0; misaligned < 3 && failure.empty(); ++misaligned) {
      for (size_t lane = 0; lane < 16 && failure.empty(); ++lane) {
        std::vector<unsigned char> text(misaligned + 16 * 3);
        for (size_t u = 0; u < 16; ++u) {
          unsigned char* unit = text.data() + misaligned + 3 * u;
          unit[0] = static_cast<unsigned char>(u == lane ? c.first : digits[(u * 5 + lane) % digits.size()]);
          unit[1] = static_cast<unsigned char>(u == lane ? c.second : digits[(u * 7 + 3) % digits.size()]);
          unit[2] = ' ';
        }
        std::vector<unsigned char> fast(16), plain(16);
        decodeUnits(text.data() + misaligned, 16, fast.data());
        decodeUnitsPlain(text.data() + misaligned, 16, plain.data());
        for (size_t u = 0; u < 16 && failure.empty(); ++u) {
          const unsigned char* unit = text.data() + misaligned + 3 * u;
          const char pair[3] = {static_cast<char>(unit[0]), static_cast<char>(unit[1]), '\0'};
          if (fast[u] != byteByAprStrtoi64(pair) || fast[u] != plain[u]) {
            failure = "the bad pair in lane " + std::to_string(lane) + ", " + std::to_string(misaligned) +
                      " bytes off: unit " + std::to_string(u) + " gives " + std::to_string(fast[u]) + " instead of " +
                      std::to_string(byteByAprStrtoi64(pair));
          }
        }
      }
    }
    EXPECT_EQ(failure, "") << c.what;
  }
}

}  // namespace
