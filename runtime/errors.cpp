#include "runtime/errors.h"
#include <cstdlib>
uint8_t ExitStatus = 0;
void RuntimeError(uint16_t) {}
void SetErrorTraps(uint16_t) {}
uint16_t TakeError() { return 0; }
void EndRun() { std::exit(ExitStatus); }
int RunProgram(void (*body)(), int, const char* const*) { body(); return ExitStatus; }
