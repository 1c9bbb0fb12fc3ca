#include "compiler/statements/loops.h"
void CompileLoop() {}
void CompileQuit() {}
void CompileCase() {}
void CompileFor() {}
