// libFuzzer entry: appends to the text arena and the character references in them.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkTextArena(data, size);
  return 0;
}
