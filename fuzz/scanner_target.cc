// libFuzzer entry: the markup scanner against its records' promises and the plain rules.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkScanner(data, size);
  return 0;
}
