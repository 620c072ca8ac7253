/*
 * Prints a failed check to stderr, then aborts the process.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

namespace {
// Borrowed, not copied: the string must outlive later checks; null omits it.
const char* inputName = nullptr;
}

void setCheckedInputName(const char* name) { inputName = name; }

void checkFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s%s%s\n", file, line, condition, inputName ? " on input " : "",
               inputName ? inputName : "");
  std::abort();
}
