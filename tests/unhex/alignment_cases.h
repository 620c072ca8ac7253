// Texts and the bytes they give when units are cut by position alone.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct AlignmentCase {
  const char* name;
  std::string text;
  std::string bytes;
};

// Lists the row by its name, not its bytes.
inline void PrintTo(const AlignmentCase& row, std::ostream* os) { *os << row.name; }

inline std::vector<AlignmentCase> alignmentCases() {
  using namespace std::string_literals;
  return {
      {"SpaceAndLineFeed", "41 42\n", "\x41\x42"},
      {"NoFinalSeparator", "41 42", "\x41\x42"},
      {"CarriageReturnLineFeed", "41\r\n42\r\n", "\x41\x04\x00"s},
      {"NoSeparators", "414243", "\x41\x24"},
      {"SingleDigitLines", "4\n5\n", "\x04\x00"s},
      {"EmptyLineAtTheEnd", "41\n\n", "\x41\x00"s},
      {"TrailingDigit", "41 4", "\x41\x04"},
      {"DigitSeparators", "41242", "\x41\x42"},
      {"BothCases", "af AF Af aF\n", "\xaf\xaf\xaf\xaf"},
      {"SignsAndSpaces", "-1 -f +9 \t7 7g g7 0x ", "\xff\xf1\x09\x07\x07\x00\x00"s},
      {"NulCharacters", "\0" "7 7\0 \0\0"s, "\x00\x07\x00"s},
      {"LoneLineFeed", "\n", "\x00"s},
      {"Empty", "", ""},
  };
}
