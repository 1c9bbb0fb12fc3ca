// Compile errors: the replay of the last source characters read, the numbered message,
// and the question whether to go on. Going on silences the ZRC output for the rest of
// the run.
#include "compiler/driver/error_report.h"

#include "compiler/driver/device_record.h"
#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/files.h"

uint16_t ErrorCount = 0;

namespace {

constexpr uint16_t MESSAGE_COUNT = 71;
constexpr uint16_t ERROR_COUNT_LIMIT = 0xFFFF;

// A "*" in a message stands for " EXPECTED BUT NOT FOUND".
const char* const Messages[] = {
    nullptr,
    "TOO MANY VARIABLES",
    "TOO MANY REAL CONSTANT NAMES",
    "TOO MANY NAMES",
    "TOO MANY 'QUITS'",
    "TOO MANY STATIC LEVELS",
    "NUMBER OUT OF RANGE",
    "NUMBER OUT OF RANGE",
    nullptr, nullptr,
    "UNDECLARED NAME",  // 10
    "NAME ALREADY DECLARED",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "ILLEGAL START OF A STATEMENT",  // 20
    "\":=\"*",
    "'THEN'*",
    "'DO'*",
    "\",\"*",
    nullptr,
    "ILLEGAL FACTOR",
    "STATEMENT STARTING WITH A CONSTANT",
    "'UNTIL'*",
    "'OTHER'*",
    "'ELSE'*",  // 30
    "DIGIT*",
    nullptr,
    "INTEGER VARIABLE*",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "\"=\"*",  // 40
    "\";\"*",
    "CONSTANT*",
    "VARIABLE*",
    "\")\"*",
    "NAME*",
    "MIXED MODE",
    "INTEGER*",
    "'OF'*",
    "\":\"*",
    "\"]\"*",  // 50
    "NO ARGUMENTS DECLARED",
    "STATEMENT STARTING WITH 'ELSE'",
    "STATEMENT STARTING WITH 'OTHER'",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "'QUIT' NOT IN A 'LOOP'",  // 60
    "EOF*",
    "EOF INSIDE A BLOCK",
    "EOF INSIDE A STRING",
    "ILLEGAL CHARACTER IN A STRING",
    "'FPROC' & ITS 'PROC' NOT AT SAME LEVEL",
    "'FPROC' REFERENCE NOT FOUND",
    "'PROC' OR 'FUNC'*",
    "'EPROC'S AND 'LINK'S MUST BE GLOBAL",
    "INCLUDES NESTED TOO DEEP",
    "BAD FILE SPEC",  // 70
};
static_assert(sizeof Messages / sizeof Messages[0] == MESSAGE_COUNT);

// Without option L the source is not on the screen: show what the ring kept of it.
void ReplayRing() {
  DevOpenInput(DEV_RING);
  for (uint8_t c = DevReadChar(DEV_RING); c != CH_EOF; c = DevReadChar(DEV_RING))
    DevWriteChar(DEV_CONSOLE, c);
  DevNewLine(DEV_CONSOLE);
}

void WriteMessage(uint16_t n) {
  const char* message = n < MESSAGE_COUNT ? Messages[n] : nullptr;
  if (message == nullptr) message = "?";
  for (const char* p = message; *p != '\0'; ++p) {
    if (*p == '*') DevWriteText(DEV_CONSOLE, " EXPECTED BUT NOT FOUND");
    else DevWriteChar(DEV_CONSOLE, static_cast<uint8_t>(*p));
  }
  DevNewLine(DEV_CONSOLE);
}

// The first character of a fresh console line, in lower case (bit 5 set).
uint8_t ReadAnswer() {
  DevWriteText(DEV_CONSOLE, "ATTEMPT TO CONTINUE (Y/N)? ");
  DevOpenInput(DEV_CONSOLE);
  return static_cast<uint8_t>(DevReadChar(DEV_CONSOLE) | 0x20);
}

}  // namespace

void ReportError(uint16_t n) {
  if (ListingDevice == DEV_RING) ReplayRing();
  DevWriteChar(DEV_CONSOLE, CH_BELL);
  DevWriteText(DEV_CONSOLE, "\r\n***** ERROR NO. ");
  DevWriteDecimal(DEV_CONSOLE, static_cast<int16_t>(n));
  DevWriteText(DEV_CONSOLE, " *****\r\n");
  WriteMessage(n);
  if (ReadAnswer() == 'n') {
    DevClose(ListingDevice);
    AbandonCompilation();
  }
  SilenceOutput();
  if (ErrorCount < ERROR_COUNT_LIMIT) ++ErrorCount;  // a count that wrapped would say 0
}

// The ZRC file holds what was written of it so far, as when the run stops here.
void AbandonCompilation() {
  SetExitStatus(1);
  if (!FilePutStandInPlace()) RuntimeError(RTE_IO_ERROR);
  EndRun();
}

void ResetErrorReport() { ErrorCount = 0; }
