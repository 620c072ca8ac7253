// libFuzzer entry: links reported with the new options from any base and values.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkLinkRecords(data, size);
  return 0;
}
