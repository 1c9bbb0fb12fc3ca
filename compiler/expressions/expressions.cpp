#include "compiler/expressions/expressions.h"
uint16_t ExprType = TYPE_INT;
void CompileExpression() {}
