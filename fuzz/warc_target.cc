// libFuzzer entry: any bytes as a web archive, read whole, in pieces and cut.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkWarcRecords(data, size);
  return 0;
}
