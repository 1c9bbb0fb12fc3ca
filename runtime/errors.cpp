// Runtime errors with their numbered reports, the exit status, and the one routine that
// ends a run: EndRun unwinds to RunUntilEnd, called by RunProgram. The report is written
// through the error console, so that the errors need nothing of the devices above them.
#include "runtime/errors.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/characters.h"
#include "runtime/tool_command_line.h"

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

constexpr size_t CAUSE_SIZE = 512;
constexpr size_t PROGRAM_NAME_SIZE = 64;

struct ErrorState {
  uint16_t trapMask = ALL_TRAPS;
  uint8_t lastError = 0;
  char ioCause[CAUSE_SIZE] = "";  // the cause line of the last I/O failure, if any
  char ioReason[CAUSE_SIZE] = "";  // its reason alone, kept when it is taken
  const char* usage = nullptr;    // the usage line that follows it, if any
  RuntimeErrorObserver observer = nullptr;
};
ErrorState Errors;
char Program[PROGRAM_NAME_SIZE] = "";
ErrorConsole ReportConsole = {nullptr, nullptr};

void ConsoleWrite(uint8_t ch) {
  if (ReportConsole.writeChar != nullptr) ReportConsole.writeChar(ch);
}

void ConsoleWriteText(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) ConsoleWrite(static_cast<uint8_t>(*p & 0x7F));
}

void ErrorConsoleFlush() {
  if (ReportConsole.flush != nullptr) ReportConsole.flush();
}

// Thrown by EndRun and caught only by RunUntilEnd.
struct EndOfRun {};

bool IsTrapped(uint16_t n) {
  if (n == 0 || n > 16) return true;
  return (Errors.trapMask >> (n - 1)) & 1u;
}

// The report on the console says only "I/O ERROR"; standard error says which file,
// which operation and why. What the console holds goes out first, so that a terminal
// shows both streams in order.
void WriteCause(uint16_t n) {
  if (n != RTE_IO_ERROR || Errors.ioCause[0] == '\0') return;
  ErrorConsoleFlush();
  std::fputs(Errors.ioCause, stderr);
  if (Errors.usage != nullptr) std::fprintf(stderr, "%s\n", Errors.usage);
  std::fflush(stderr);
  Errors.ioCause[0] = '\0';
  Errors.usage = nullptr;
}

void WriteReport(uint16_t n) {
  WriteCause(n);
  uint16_t messageIndex = (n >= 1 && n <= ERROR_COUNT) ? n - 1 : ERROR_COUNT - 1;
  // Taken first: an error met while the observer runs is reported without it.
  if (RuntimeErrorObserver observer = Errors.observer) {
    Errors.observer = nullptr;
    observer(n, ErrorMessages[messageIndex]);
  }
  // The number as a signed word, as the console's decimal output writes it.
  char number[8];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(static_cast<int16_t>(n)));
  ConsoleWrite(CH_BELL);
  ConsoleWriteText("\r\nERROR ");
  ConsoleWriteText(number);
  ConsoleWriteText(ErrorMessages[messageIndex]);
  ConsoleWriteText("\r\n");
}

}  // namespace

void RuntimeError(uint16_t n) {
  Errors.lastError = static_cast<uint8_t>(n);
  if (!IsTrapped(n)) return;
  ExitStatus = 1;
  WriteReport(n);
  EndRun();
}

void NoteIoCause(const char* operation, const char* hostName, int err, const char* reason) {
  if (reason == nullptr) reason = err != 0 ? std::strerror(err) : "failed";
  std::snprintf(Errors.ioReason, sizeof Errors.ioReason, "%s", reason);
  std::string line = hostName == nullptr
                         ? FailureLine(Program, "", reason, "")
                         : FailureLine(Program, hostName, std::string("cannot ") + operation, reason);
  std::snprintf(Errors.ioCause, sizeof Errors.ioCause, "%s", line.c_str());
}

void WriteToolNote(const char* kind, const std::string& text) {
  ErrorConsoleFlush();
  std::fprintf(stderr, "%s: %s: %s\n", Program, kind, text.c_str());
  std::fflush(stderr);
}

const char* LastIoReason() { return Errors.ioReason; }

void NoteUsage(const char* usage) { Errors.usage = usage; }

void SetRuntimeErrorObserver(RuntimeErrorObserver observer) { Errors.observer = observer; }

const char* ProgramName() { return Program; }

void SetExitStatus(uint8_t status) { ExitStatus = status; }

void SetErrorTraps(uint16_t mask) { Errors.trapMask = mask; }

uint16_t TakeError() {
  uint16_t n = Errors.lastError;
  Errors.lastError = 0;
  Errors.ioCause[0] = '\0';  // the program dealt with the failure: its cause is no news
  Errors.usage = nullptr;
  return n;
}

void EndRun() {
  ErrorConsoleFlush();
  throw EndOfRun{};
}

void SetErrorConsole(ErrorConsole console) { ReportConsole = console; }

void RunUntilEnd(void (*body)()) {
  try {
    body();
  } catch (const EndOfRun&) {
  }
}

void ResetErrors(const char* programPath) {
  const char* name = programPath != nullptr ? programPath : "";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  std::snprintf(Program, sizeof Program, "%s", name);
  Errors = ErrorState{};
  ExitStatus = 0;
}
