// Runtime errors with their numbered reports, the exit status, and the one routine that
// ends a run: EndRun unwinds to RunProgram, which also sets every runtime state afresh.
#include "runtime/errors.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/command_tail.h"
#include "runtime/devices.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "runtime/name_match.h"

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
  const char* usage = nullptr;    // the usage line that follows it, if any
  RuntimeErrorObserver observer = nullptr;
};
ErrorState Errors;
char Program[PROGRAM_NAME_SIZE] = "";

// Thrown by EndRun and caught only by RunProgram.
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
  ConsoleFlush();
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
  DevWriteChar(DEV_CONSOLE, CH_BELL);
  DevWriteText(DEV_CONSOLE, "\r\nERROR ");
  DevWriteDecimal(DEV_CONSOLE, static_cast<int16_t>(n));
  DevWriteText(DEV_CONSOLE, ErrorMessages[messageIndex]);
  DevNewLine(DEV_CONSOLE);
}

void SetProgramName(int argc, const char* const* argv) {
  const char* name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  std::snprintf(Program, sizeof Program, "%s", name);
}

// A closed standard descriptor would be taken by the next file opened, so that console
// text would land in that file: each one closed at the start is opened on /dev/null.
// One poll tells of all three: a closed one is marked POLLNVAL.
void OpenClosedStandardStreams() {
  pollfd streams[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (poll(streams, 3, 0) < 0) return;
  for (const pollfd& stream : streams) {
    int fd = stream.fd;
    if ((stream.revents & POLLNVAL) == 0) continue;
    int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void ResetRuntime(int argc, const char* const* argv) {
  OpenClosedStandardStreams();
  SetProgramName(argc, argv);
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

void NoteIoCause(const char* operation, const char* hostName, int err, const char* reason) {
  if (reason == nullptr) reason = err != 0 ? std::strerror(err) : "failed";
  if (hostName == nullptr) {
    std::snprintf(Errors.ioCause, sizeof Errors.ioCause, "%s: %s\n", Program, reason);
    return;
  }
  std::snprintf(Errors.ioCause, sizeof Errors.ioCause, "%s: cannot %s '%s': %s\n", Program,
                operation, hostName, reason);
}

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
  ConsoleFlush();
  throw EndOfRun{};
}

int RunProgram(void (*body)(), int argc, const char* const* argv) {
  ResetRuntime(argc, argv);
  try {
    body();
  } catch (const EndOfRun&) {
  }
  DropTemporaryFile();  // a run that put its output in place has released it
  ForgetMatchedNames();
  ConsoleFlush();
  // Output that never reached the console is a failed run, whatever the body decided.
  if (ConsoleOutputFailed()) ExitStatus = 1;
  return ExitStatus;
}
