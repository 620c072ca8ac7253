/*
 * Flushes stdout itself before _Exit, which need not write buffered output.
 */
#include "out_of_memory.h"

#include <cstdio>
#include <cstdlib>

void exitOutOfMemory() {
  std::fputs("\nOut of memory", stderr);
  std::fflush(stdout);
  std::_Exit(12);
}
