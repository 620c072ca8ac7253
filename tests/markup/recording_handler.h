// The production scanner run with the recording handler of this binary.
#pragma once

#include <string>
#include <vector>

#include "recorded_tag.h"

// Every tag the scanner reports over an exact-size copy of the document, each checked
// against the tag invariants as it is handed over.
std::vector<RecordedTag> scan(const std::string& document);
