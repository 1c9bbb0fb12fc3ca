#include "compiler/names/blocks.h"
#include "compiler/lexer/scanner.h"
uint16_t CurrentLevel = 0;
bool FramelessFlag = false;
// Placeholder block: reads tokens up to the end of file.
void CompileBlock(uint16_t, bool) { while (Token != TK_EOF || TokenClass != TC_SYMBOL) GetToken(); }
void NoteProcedureCall(uint16_t) {}
void ResetBlocks() { CurrentLevel = 0; FramelessFlag = false; }
