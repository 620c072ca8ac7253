// libFuzzer entry: the browser tokenizer, whole against windowed.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  checkBrowserTokenizer(data, size);
  return 0;
}
