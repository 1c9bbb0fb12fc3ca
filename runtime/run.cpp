// The start and the end of a run. Every runtime module is set afresh here, the runtime
// errors are given the console to report on, and after the body the temporary output,
// the names matched and the console output are settled.
#include "runtime/run.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "runtime/command_tail.h"
#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "runtime/name_match.h"

namespace {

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

void WriteConsoleChar(uint8_t ch) { DevWriteChar(DEV_CONSOLE, ch); }

void ResetRuntime(int argc, const char* const* argv) {
  OpenClosedStandardStreams();
  ResetErrors(argc > 0 ? argv[0] : nullptr);
  SetErrorConsole({WriteConsoleChar, ConsoleFlush});
  ResetDevices();
  ResetFiles();
  ResetMemory();
  SetCommandArguments(argc, argv);
}

}  // namespace

int RunProgram(void (*body)(), int argc, const char* const* argv) {
  ResetRuntime(argc, argv);
  RunUntilEnd(body);
  DropTemporaryFile();  // a run that put its output in place has released it
  ForgetMatchedNames();
  ConsoleFlush();
  // Output that never reached the console is a failed run, whatever the body decided.
  if (ConsoleOutputFailed()) SetExitStatus(1);
  return ExitStatus;
}
