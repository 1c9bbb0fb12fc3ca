#include "compiler/lexer/scanner.h"
uint16_t TokenClass = 0, Token = TK_EOF, TokenValue = 0;
char NameBuf[NAME_LENGTH];
uint16_t NameHash = 0;
void GetToken() {}
void SkipToRecovery() {}
void ResetScanner() {}
