// libFuzzer entry: the tag scanner on the blocks' masks of each path, against the plain twin's.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkStructure(data, size);
  return 0;
}
