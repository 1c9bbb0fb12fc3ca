// libFuzzer target: every input is one language-server run (see lsp_harness.h for its
// layout). Output that is not whole framed JSON messages, or a status other than 0 or 1,
// is a finding, like a crash or a sanitizer report.
#include <cstdlib>

#include "fuzz/lsp_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!RanSoundly(RunSessionInput(data, size))) std::abort();
  return 0;
}
