// The link lines that qvlinks owes for a document's tags, from the reporting rules.
#pragma once

#include <string>
#include <vector>

#include "tests/support/reference_markup.h"

// Everything printed for these tags, starting from the -G base (null for none).
std::string referenceLinks(const std::vector<RecordedTag>& tags, const char* startBase);
