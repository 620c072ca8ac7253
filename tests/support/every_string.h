// Exhaustive checks over short inputs: every string over an alphabet, up to a length.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Calls visit(text) for every string of 0 to maxLength bytes over the alphabet: the shorter
// first, and within one length with the first byte changing fastest. Stops at the first visit
// that returns false, and returns whether every visit returned true.
template <typename Visit>
bool forEveryString(const std::string& alphabet, size_t maxLength, Visit visit) {
  std::string text;
  std::vector<size_t> digits;
  for (size_t length = 0; length <= maxLength; ++length) {
    if (length > 0 && alphabet.empty()) break;
    text.assign(length, length > 0 ? alphabet[0] : '\0');
    digits.assign(length, 0);
    for (;;) {
      if (!visit(static_cast<const std::string&>(text))) return false;
      size_t i = 0;
      while (i < length && ++digits[i] == alphabet.size()) {
        digits[i] = 0;
        text[i] = alphabet[0];
        ++i;
      }
      if (i == length) break;
      text[i] = alphabet[digits[i]];
    }
  }
  return true;
}
