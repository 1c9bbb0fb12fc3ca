#include "compiler/expressions/constants.h"
void ReadConstant() {}
uint16_t CompileString() { return 0; }
uint16_t CompilePackedString() { return 0; }
uint16_t CompileTable() { return 0; }
