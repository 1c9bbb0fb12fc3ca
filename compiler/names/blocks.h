// Blocks and procedures: declarations, nested procedures, the body, frames, static
// levels and the frameless rule.
#pragma once

#include <cstdint>

constexpr uint16_t MAX_LEVEL = 14;
constexpr uint16_t MAX_FRAME_SIZE = 255;

// Compiles one block; procIndex is the entry of the procedure whose block it is (0 for
// the main program). Returns with the first token after the body.
void CompileBlock(uint16_t procIndex, bool frameRequired = false);

// Told by the call compiler of every CALL of an SK_PROC or SK_REAL_PROC entry: a
// procedure called from a procedure declared inside it keeps its frame, so that its RET
// matches those CALLs.
void NoteProcedureCall(uint16_t index);

void ResetBlocks();
