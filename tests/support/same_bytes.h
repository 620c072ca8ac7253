// Comparing outputs that can be megabytes long: the sizes and the first differing offset
// first, with a few bytes around it, instead of a diff of two whole strings.
#pragma once

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/escape_bytes.h"

inline ::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto differ =
      std::mismatch(actual.begin(), actual.begin() + std::min(actual.size(), expected.size()), expected.begin());
  const size_t at = static_cast<size_t>(differ.first - actual.begin());
  const size_t from = at < 32 ? 0 : at - 32;
  const auto around = [&](const std::string& s) {
    return from < s.size() ? "\"" + escapeBytes(s.substr(from, 64)) + "\"" : std::string("nothing");
  };
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected; the first difference is at offset " << at
                                       << "\n  from offset " << from << " got:      " << around(actual)
                                       << "\n  from offset " << from << " expected: " << around(expected);
}
