// Statements: the dispatch, compound statements, if, while, repeat, return, exit,
// assignments and procedure calls, and the bookkeeping that loop, case and for share.
#pragma once

#include <cstdint>

constexpr uint16_t QUIT_LIST_CAPACITY = 100;

extern uint16_t StackDepth;  // values kept on the stack by the enclosing case and for
extern uint16_t LoopBase;    // StackDepth at the start of the innermost loop body
extern uint16_t QuitList[QUIT_LIST_CAPACITY];
extern uint16_t QuitCount;

void CompileStatement();
// Makes base the loop base for the statement and everything nested in it.
void CompileStatementInLoop(uint16_t base);

void ResetStatements();
