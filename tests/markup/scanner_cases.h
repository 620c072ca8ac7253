// Documents and the tags the scan must report for them.
#pragma once

#include <string>
#include <vector>

#include "tests/support/recorded_tag.h"

struct ScannerCase {
  std::string document;
  std::vector<RecordedTag> expected;
};

const std::vector<ScannerCase>& scannerCases();
