#include "compiler/driver/source_input.h"
uint16_t CurChar = 0x1A;
int16_t SourceHandle = -1;
uint16_t IncludeDepth = 0;
int16_t IncludeStack[MAX_INCLUDE_DEPTH];
void GetChar() {}
void GetRawChar() {}
void BeginInclude() {}
void EndInclude() {}
void ResetSourceInput() {}
