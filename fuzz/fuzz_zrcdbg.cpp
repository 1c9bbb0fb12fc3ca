// libFuzzer target: every input is a stream of framed messages to the debug adapter
// (see adapter_harness.h); a crash, a hang or a sanitizer report is a finding.
#include "fuzz/adapter_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunAdapterInput(data, size);
  return 0;
}
