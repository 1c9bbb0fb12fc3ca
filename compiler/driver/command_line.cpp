#include "compiler/driver/command_line.h"
int16_t OutputHandle = -1;
void ParseCommandLine() {}
