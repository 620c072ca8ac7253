// libFuzzer entry: qvunhex's decoding, pair by pair and across reads.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkUnhex(data, size);
  return 0;
}
