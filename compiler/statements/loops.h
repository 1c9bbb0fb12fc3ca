// loop with quit, case with and without a selector, and for: the statements that keep
// something (open quit jumps, a selector, a limit) while their inner statements run,
// and the bookkeeping of what they keep.
#pragma once

#include <cstdint>

constexpr uint16_t QUIT_LIST_CAPACITY = 100;

extern uint16_t StackDepth;  // values kept on the stack by the enclosing case and for
extern uint16_t LoopBase;    // StackDepth at the start of the innermost loop body
extern uint16_t QuitList[QUIT_LIST_CAPACITY];
extern uint16_t QuitCount;   // quit jumps waiting for the end of their loop

// Each is called with its keyword as the current token.
void CompileLoop();
void CompileQuit();
void CompileCase();
void CompileFor();

// Makes base the loop base for the statement and everything nested in it.
void CompileStatementInLoop(uint16_t base);

void ResetLoops();
