// Runtime errors, the process exit status, and the one routine that ends every run.
// The errors lie below the devices and the files, which report them: the report
// reaches the console through the one interface below (SetErrorConsole).
#pragma once

#include <cstdint>
#include <string>

enum : uint16_t {
  RTE_DIV_BY_ZERO = 1,
  RTE_OUT_OF_MEMORY = 2,
  RTE_IO_ERROR = 3,
  RTE_OVERFLOW = 7,
  RTE_UNDERFLOW = 8,
};

// The status the process ends with; 0 at the start of a run.
extern uint8_t ExitStatus;
void SetExitStatus(uint8_t status);

// Records error n as the last error. When its trap bit is set, writes the report
// (bell, "\r\nERROR ", n, the message, a new line) and ends the run with status 1;
// otherwise returns and the failed operation goes on.
void RuntimeError(uint16_t n);

// Keeps the cause of the I/O failure just met: the operation ("open", "create",
// "read", ...), the host name of the file, and the system's error number (0 when the
// system gave none; reason then says why). When the failure's report is written, the
// cause goes to standard error as "PROGRAM: NAME: cannot OPERATION: REASON" (or
// "PROGRAM: REASON" without a name).
void NoteIoCause(const char* operation, const char* hostName, int err,
                 const char* reason = nullptr);

// A line on standard error that changes nothing in the run, "PROGRAM: KIND: TEXT" (kind
// "warning" or "hint"), written after what the console holds.
void WriteToolNote(const char* kind, const std::string& text);

// The reason of the last I/O failure noted (the system's message, or the reason given),
// kept after TakeError, for a program that tells the failure in its own way.
const char* LastIoReason();

// The tool's usage line ("usage: NAME ..."), for a command line that names no file:
// written on standard error after the cause when the I/O error that follows ends the
// run. nullptr takes it back; TakeError forgets it with the cause.
void NoteUsage(const char* usage);

// Told of every runtime error that ends the run, after its cause is written and before
// its report: the number and the report's message (": I/O ERROR "). A program sets it
// where it can say more about the error (the compiler: where in the source it stood);
// nullptr at the start of every run.
using RuntimeErrorObserver = void (*)(uint16_t n, const char* message);
void SetRuntimeErrorObserver(RuntimeErrorObserver observer);

// The program's name as started (the last part of argv[0]), for messages on standard
// error.
const char* ProgramName();

void SetErrorTraps(uint16_t mask);  // bit n-1 set: error n stops the program
uint16_t TakeError();               // the last error's number; resets it to 0

// Ends the run with ExitStatus: the console is flushed and control unwinds to
// RunProgram. Nothing else ends a run.
[[noreturn]] void EndRun();

// The console as the report of a runtime error reaches it: one character written, and
// what is held written out. RunProgram sets it to the console device's routines; until
// then (and for a member left nullptr) the report writes nothing.
struct ErrorConsole {
  void (*writeChar)(uint8_t ch);
  void (*flush)();
};
void SetErrorConsole(ErrorConsole console);

// Calls the body of a run; returns when the body returns or EndRun ends the run.
void RunUntilEnd(void (*body)());

// Starts the error state afresh for a run of the program started as programPath (the
// last part of it is ProgramName): every trap set, no error, no cause, no observer,
// exit status 0. The error console stays as it was set.
void ResetErrors(const char* programPath);
