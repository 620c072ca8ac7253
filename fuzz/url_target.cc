// libFuzzer entry: the URL parser on any base and value.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkUrl(data, size);
  return 0;
}
