#include "compiler/expressions/factors.h"
void CompileFactor() {}
void CompileCall() {}
