// The conversion of a pair agrees with apr_strtoi64 in base 16 on every possible pair,
// both in pairByte and in the hot loop's digit table.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <apr_strings.h>

#include "decode_units.h"
#include "pair_byte.h"

namespace {

unsigned char byteByAprStrtoi64(const char* text) {
  return static_cast<unsigned char>(apr_strtoi64(text, nullptr, 16) & 0xFF);
}

TEST(PairByte, EveryOneCharacterPairMatchesAprStrtoi64) {
  for (int c = 0; c < 256; ++c) {
    const char text[2] = {static_cast<char>(c), '\0'};
    ASSERT_EQ(pairByte(static_cast<unsigned char>(c), '\0'), byteByAprStrtoi64(text)) << "character " << c;
  }
}

TEST(PairByte, EveryTwoCharacterPairMatchesAprStrtoi64) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const char text[3] = {static_cast<char>(first), static_cast<char>(second), '\0'};
      ASSERT_EQ(pairByte(static_cast<unsigned char>(first), static_cast<unsigned char>(second)),
                byteByAprStrtoi64(text))
          << "characters " << first << " " << second;
    }
  }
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

}  // namespace
