// libFuzzer target: every input is one loader run (see fuzz_harness.h for its layout).
// A run that ends with a status other than 0 or 1 is a finding, like a crash or a
// sanitizer report.
#include <cstdlib>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!EndedWithStatus(RunSxloadInput(data, size))) std::abort();
  return 0;
}
