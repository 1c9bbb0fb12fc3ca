// The loader program: its body runs once under the runtime.
#include "runtime/errors.h"
#include "sxload/sxload_main.h"

int main(int argc, char** argv) { return RunProgram(SxloadMain, argc, argv); }
