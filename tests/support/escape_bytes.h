#pragma once

#include <string>

// Bytes shown as C escapes, so failures name NUL, control and high bytes exactly.
std::string escapeBytes(const std::string& bytes);
