// Two readings of one document compared tag by tag, and the document shown in a message.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/escape_bytes.h"
#include "tests/support/recorded_tag.h"

// Reports only the first difference: a whole vector of tags is unreadable.
inline ::testing::AssertionResult sameTagLists(const std::vector<RecordedTag>& actual, const char* actualName,
                                               const std::vector<RecordedTag>& expected, const char* expectedName) {
  const size_t n = std::min(actual.size(), expected.size());
  for (size_t i = 0; i < n; ++i) {
    if (!(actual[i] == expected[i])) {
      return ::testing::AssertionFailure() << "tag " << i << ": " << actualName << " " << actual[i] << ", "
                                           << expectedName << " " << expected[i];
    }
  }
  if (actual.size() != expected.size()) {
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << actualName << " " << actual.size() << " tags, " << expectedName << " " << expected.size();
    if (n < actual.size()) failure << "; first extra " << actual[n];
    if (n < expected.size()) failure << "; first missing " << expected[n];
    return failure;
  }
  return ::testing::AssertionSuccess();
}

// The document's bytes escaped, cut short where a message would drown in them.
inline std::string shown(const std::string& document) {
  const std::string escaped = escapeBytes(document);
  return escaped.size() <= 400 ? escaped : escaped.substr(0, 400) + "...";
}
