// The body of the compiler: fixed tables, banner, the main block, the end mark and the
// two summary lines.
#pragma once

#include <cstdint>

// Words: ZRC output device, listing device, source device, optimisation (-1 on, 0 off).
// The command line may change words 2 and 4 before the body copies them.
extern uint16_t DeviceRecord[4];

extern uint16_t OutputDevice;   // receives the ZRC records; DEV_NULL after an error
extern uint16_t ListingDevice;  // receives the echo of every source character
extern uint16_t SourceDevice;   // delivers the source characters
extern bool OptimizeFlag;

void CompilerMain();

// Sets the state of every compiler module as at the start of a run (CompilerMain's
// first step; embeddings that drive single modules use it too).
void ResetCompiler();
