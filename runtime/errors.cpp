// Runtime errors with their numbered reports, the exit status, and the one routine that
// ends a run: EndRun unwinds to RunProgram, which also sets every runtime state afresh.
#include "runtime/errors.h"

#include "runtime/command_tail.h"
#include "runtime/devices.h"
#include "runtime/files.h"
#include "runtime/memory.h"

uint8_t ExitStatus = 0;

namespace {

constexpr uint16_t ALL_TRAPS = 0xFFFF;
constexpr uint16_t ERROR_COUNT = 15;  // numbers above this report the last message

// The text that follows the number in a report.
const char* const ErrorMessages[ERROR_COUNT] = {
    ": DIV BY 0 ",   ": OUT OF MEMORY ", ": I/O ERROR ",      ": BAD OPCODE ",
    ": BAD INTRINSIC ", ": DIV BY 0.0 ", ": OVERFLOW ",       ": UNDERFLOW ",
    ": FIX OVERFLOW ", ": SQRT < 0 ",    ": LOG <= 0 ",       ": EXP OVERFLOW ",
    ": OVERFLOW ",   ": ATAN2(0.0,0.0) ", ": ? ",
};

struct ErrorState {
  uint16_t trapMask = ALL_TRAPS;
  uint8_t lastError = 0;
};
ErrorState Errors;

// Thrown by EndRun and caught only by RunProgram.
struct EndOfRun {};

bool IsTrapped(uint16_t n) {
  if (n == 0 || n > 16) return true;
  return (Errors.trapMask >> (n - 1)) & 1u;
}

void WriteReport(uint16_t n) {
  uint16_t messageIndex = (n >= 1 && n <= ERROR_COUNT) ? n - 1 : ERROR_COUNT - 1;
  DevWriteChar(DEV_CONSOLE, CH_BELL);
  DevWriteText(DEV_CONSOLE, "\r\nERROR ");
  DevWriteDecimal(DEV_CONSOLE, static_cast<int16_t>(n));
  DevWriteText(DEV_CONSOLE, ErrorMessages[messageIndex]);
  DevNewLine(DEV_CONSOLE);
}

void ResetRuntime(int argc, const char* const* argv) {
  ResetDevices();
  ResetFiles();
  ResetMemory();
  Errors = ErrorState{};
  ExitStatus = 0;
  SetCommandArguments(argc, argv);
}

}  // namespace

void RuntimeError(uint16_t n) {
  Errors.lastError = static_cast<uint8_t>(n);
  if (!IsTrapped(n)) return;
  ExitStatus = 1;
  WriteReport(n);
  EndRun();
}

void SetExitStatus(uint8_t status) { ExitStatus = status; }

void SetErrorTraps(uint16_t mask) { Errors.trapMask = mask; }

uint16_t TakeError() {
  uint16_t n = Errors.lastError;
  Errors.lastError = 0;
  return n;
}

void EndRun() {
  ConsoleFlush();
  throw EndOfRun{};
}

int RunProgram(void (*body)(), int argc, const char* const* argv) {
  ResetRuntime(argc, argv);
  try {
    body();
  } catch (const EndOfRun&) {
  }
  ConsoleFlush();
  return ExitStatus;
}
