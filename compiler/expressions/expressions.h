// Expressions: nine precedence levels by recursive descent, integer and real typing,
// and the conditional expression.
#pragma once

#include <cstdint>

enum : uint16_t {
  TYPE_REAL = 0,
  TYPE_INT = 1,
};

extern uint16_t ExprType;  // the type of the value just compiled
void SetExprType(uint16_t type);

void CompileExpression();

// ExprType as at the start of a run (integer): a value kept across an error
// (errors 26 and 42 leave it unchanged) then never comes from an earlier run.
void ResetExpressions();

// Error 47 unless the value just compiled is an integer.
void RequireInteger();
