// The body of the compiler: banner, devices, the main block, the end mark and the two
// summary lines.
#pragma once

void CompilerMain();

// Sets the state of every compiler module as at the start of a run: CompilerMain's first
// step, and the only one; embeddings that drive single modules use it too.
void ResetCompiler();
