// The body of the compiler: banner, devices, the main block, the end mark and the two
// summary lines.
#pragma once

#include <cstdint>

void CompilerMain();

// Sets the state of every compiler module as at the start of a run: CompilerMain's first
// step, and the only one; embeddings that drive single modules use it too.
void ResetCompiler();

// A compilation for an embedding that holds its source (the language server): called
// after ResetCompiler and whatever observers it sets, it compiles the source open under
// the handle as CompilerMain compiles a source file, into no ZRC file (the output is
// the null device) and without the banner and the summary lines. A runtime error ends
// it as it ends a run, told to the diagnostic observer first.
void CompileOpenSource(int16_t handle, const char* shownName);
