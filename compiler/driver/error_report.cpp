#include "compiler/driver/error_report.h"
#include "runtime/errors.h"
uint16_t ErrorCount = 0;
void ReportError(uint16_t) { ++ErrorCount; }
void AbandonCompilation() { ExitStatus = 1; EndRun(); }
void ResetErrorReport() { ErrorCount = 0; }
