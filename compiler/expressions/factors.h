// Operands of expressions (literals, names, subscripts, addr, parentheses, strings,
// tables) and calls of every kind of routine.
#pragma once

#include <cstdint>

// Function results travel through the first five bytes of the global frame.
constexpr uint8_t RESULT_INT_OFFSET = 1;
constexpr uint8_t RESULT_REAL_OFFSET = 0;

void CompileFactor();
// Called with the routine's name current and LookupName done for it.
void CompileCall();
