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

// Told of every CALL of an SK_PROC or SK_REAL_PROC entry, with the entry's index: the
// block compiler, which keeps the open blocks, sets it (a procedure called from one
// declared inside it keeps its frame). nullptr after ResetFactors.
using ProcedureCallObserver = void (*)(uint16_t index);
void SetProcedureCallObserver(ProcedureCallObserver observer);

void ResetFactors();
