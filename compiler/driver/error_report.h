// Compile errors: the replay of the source that led to the error, the numbered
// message, and the question whether to go on.
#pragma once

#include <cstdint>

extern uint16_t ErrorCount;

// Returns only when the user chose to continue; the error is then counted and the ZRC
// output is silenced for the rest of the run.
void ReportError(uint16_t n);

// Ends the compilation at once, as after a declined prompt (errors 62 and 63): no end
// record, no summary lines, exit status 1.
[[noreturn]] void AbandonCompilation();

void ResetErrorReport();
