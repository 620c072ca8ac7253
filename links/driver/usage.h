// The usage text, on standard output.
#pragma once

// Writes the usage text and exits 22, whether or not the text could be written, saying so
// when it could not.
[[noreturn]] void printUsage(const char* programName);
