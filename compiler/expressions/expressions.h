// Expressions: nine precedence levels by recursive descent, integer and real typing,
// and the conditional expression.
#pragma once

#include <cstdint>

enum : uint16_t {
  TYPE_REAL = 0,
  TYPE_INT = 1,
};

extern uint16_t ExprType;  // the type of the value just compiled

void CompileExpression();
