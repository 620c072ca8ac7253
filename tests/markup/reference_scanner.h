// The scan rules read literally: every tag is read from its "<" with nothing
// remembered between tags, so its output is what the production scanner must match.
#pragma once

#include <string>
#include <vector>

#include "recorded_tag.h"

std::vector<RecordedTag> referenceScan(const std::string& document);

// The comment end and declaration skip of the literal rules; nullptr for no comment end.
const char* referenceSkipComment(const char* start, const char* end);
const char* referenceSkipDeclaration(const char* bang, const char* end);
