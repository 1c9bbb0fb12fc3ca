// libFuzzer target: every input is one run of the runner's machine (see fuzz_harness.h
// for its layout and what is checked). A broken check is a finding, like a crash or a
// sanitizer report.
#include <cstdlib>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!EndedWithStatus(RunZrcrunInput(data, size))) std::abort();
  return 0;
}
