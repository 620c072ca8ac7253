// The conversion of a pair agrees with apr_strtoi64 in base 16 on every possible pair.
#include <gtest/gtest.h>

#include <string>

#include <apr_strings.h>

#include "unhex/pair_byte.h"

namespace {

// The text must end in a NUL. The mask keeps the low byte of the 64-bit result, so "-1" is
// expected to give 255.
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
      // When first is 0 the string ends there for apr_strtoi64, so pairByte has to give the same
      // result whatever the second character is.
      const char text[3] = {static_cast<char>(first), static_cast<char>(second), '\0'};
      ASSERT_EQ(pairByte(static_cast<unsigned char>(first), static_cast<unsigned char>(second)),
                byteByAprStrtoi64(text))
          << "characters " << first << " " << second;
    }
  }
}

}  // namespace
