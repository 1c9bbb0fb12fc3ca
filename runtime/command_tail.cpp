#include "runtime/command_tail.h"
void ReadCommandTail(uint8_t buffer[COMMAND_TAIL_SIZE]) { for (int i = 0; i < COMMAND_TAIL_SIZE; ++i) buffer[i] = 13; }
void SetCommandArguments(int, const char* const*) {}
