#include "links/common/out_of_memory.h"

#include <cstdio>
#include <cstdlib>

// Weak, so that a program with an output buffer of its own replaces it at link time.
__attribute__((weak)) void writePendingOutput() { std::fflush(stdout); }

void exitOutOfMemory() {
  std::fputs("\nOut of memory", stderr);
  writePendingOutput();
  std::_Exit(12);
}
