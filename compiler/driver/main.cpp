// The compiler program: its body runs once under the runtime.
#include "compiler/driver/compiler_main.h"
#include "runtime/errors.h"

int main(int argc, char** argv) { return RunProgram(CompilerMain, argc, argv); }
