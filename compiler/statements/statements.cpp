#include "compiler/statements/statements.h"
uint16_t StackDepth = 0, LoopBase = 0, QuitCount = 0;
uint16_t QuitList[QUIT_LIST_CAPACITY];
void CompileStatement() {}
void CompileStatementInLoop(uint16_t) {}
void ResetStatements() { StackDepth = 0; LoopBase = 0; QuitCount = 0; }
