// Compile errors: the replay of the last source characters read, the numbered message,
// and the question whether to go on. Going on silences the ZRC output for the rest of
// the run. Each report is also a diagnostic record with its place in the source.
#include "compiler/driver/error_report.h"

#include <cstdio>
#include <string>
#include <string_view>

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
static_assert(ERR_BAD_FILE_SPEC == MESSAGE_COUNT - 1);

struct ErrorReportState {
  Diagnostic last;
  DiagnosticObserver observer;
};
ErrorReportState Report;

// Without option L the source is not on the screen: show what the ring kept of it.
void ReplayRing() {
  DevOpenInput(DEV_RING);
  for (uint8_t c = DevReadChar(DEV_RING); c != CH_EOF; c = DevReadChar(DEV_RING))
    DevWriteChar(DEV_CONSOLE, c);
  DevNewLine(DEV_CONSOLE);
}

// The message of number n as the console writes it: each "*" written out.
void ExpandMessage(uint16_t n, char (&text)[DIAGNOSTIC_MESSAGE_SIZE]) {
  const char* message = n < MESSAGE_COUNT ? Messages[n] : nullptr;
  if (message == nullptr) message = "?";
  std::string expanded;
  for (const char* p = message; *p != '\0'; ++p) {
    if (*p == '*') expanded += " EXPECTED BUT NOT FOUND";
    else expanded += *p;
  }
  std::snprintf(text, sizeof text, "%s", expanded.c_str());
}

// The first character of a fresh console line, in lower case (bit 5 set).
uint8_t ReadAnswer() {
  DevWriteText(DEV_CONSOLE, "ATTEMPT TO CONTINUE (Y/N)? ");
  DevOpenInput(DEV_CONSOLE);
  return static_cast<uint8_t>(DevReadChar(DEV_CONSOLE) | 0x20);
}

// Just past the current token on its line, as far as the scanner has taken it; the
// token's own column when it ended on a later line or takes no room (the end of file).
uint32_t TokenEndColumn() {
  const SourcePlace& start = Positions.tokenStart;
  const SourcePlace& end = Positions.consumed;
  bool onItsLine = end.source == start.source && end.line == start.line && end.column > start.column;
  return onItsLine ? end.column : start.column;
}

// Fills the record and hands it over. What the console holds goes out first, so that a
// terminal shows the console and standard error in order.
void Deliver(DiagnosticSeverity severity, uint16_t number, const char* message,
             const SourcePlace& at, uint32_t endColumn, const char* note = nullptr) {
  Diagnostic& d = Report.last;
  std::snprintf(d.file, sizeof d.file, "%s", SourceFileName(at.source));
  d.line = at.line;
  d.lineStart = at.lineStart;
  d.column = at.column;
  d.endColumn = endColumn;
  d.severity = severity;
  d.number = number;
  std::snprintf(d.message, sizeof d.message, "%s", message);
  d.source = at.source;
  std::snprintf(d.note, sizeof d.note, "%s", note != nullptr ? note : "");
  ConsoleFlush();
  if (Report.observer != nullptr) Report.observer(d);
}

// The line under the source line: blanks up to the column, tabs where the line has
// tabs, so that the "^" stands under the character in a terminal too.
void WriteCaretLine(const std::string& text, uint32_t column) {
  for (uint32_t i = 0; i + 1 < column; ++i)
    std::fputc(i < text.size() && text[i] == '\t' ? '\t' : ' ', stderr);
  std::fputs("^\n", stderr);
}

}  // namespace

void ReportError(uint16_t n, const char* note) {
  if (ListingDevice == DEV_RING) {
    EchoSourceRead(DEV_RING);  // the ring takes its copy of the source text now
    ReplayRing();
  }
  DevWriteChar(DEV_CONSOLE, CH_BELL);
  DevWriteText(DEV_CONSOLE, "\r\n***** ERROR NO. ");
  DevWriteDecimal(DEV_CONSOLE, static_cast<int16_t>(n));
  DevWriteText(DEV_CONSOLE, " *****\r\n");
  char message[DIAGNOSTIC_MESSAGE_SIZE];
  ExpandMessage(n, message);
  DevWriteText(DEV_CONSOLE, message);
  DevNewLine(DEV_CONSOLE);
  Deliver(DS_ERROR, n, message, Positions.tokenStart, TokenEndColumn(), note);
  if (ReadAnswer() == 'n') {
    DevClose(ListingDevice);
    AbandonCompilation();
  }
  SilenceOutput();
  if (ErrorCount < ERROR_COUNT_LIMIT) ++ErrorCount;  // a count that wrapped would say 0
}

// The ZRC file holds what was written of it so far, as when the run stops here. The
// compilation is over: a failure to put the file in place is no error in the source.
void AbandonCompilation() {
  WriteStagedOutput();
  SetRuntimeErrorObserver(nullptr);
  SetExitStatus(1);
  if (!FilePutStandInPlace()) RuntimeError(RTE_IO_ERROR);
  EndRun();
}

void ReportWarning(const char* message) {
  DevWriteText(DEV_CONSOLE, message);
  DevNewLine(DEV_CONSOLE);
  Deliver(DS_WARNING, 0, message, Positions.tokenStart, TokenEndColumn());
}

// The runtime's message without the ": " before it and the blank after it.
void ReportRuntimeErrorAtSource(uint16_t n, const char* runtimeMessage) {
  std::string_view message = runtimeMessage;
  if (message.substr(0, 2) == ": ") message.remove_prefix(2);
  while (!message.empty() && message.back() == ' ') message.remove_suffix(1);
  SourcePlace current = Positions.current;
  Deliver(DS_FATAL, n, std::string(message).c_str(), current, current.column);
}

void SetDiagnosticObserver(DiagnosticObserver observer) { Report.observer = observer; }

void WriteDiagnostic(const Diagnostic& d) {
  std::fprintf(stderr, "%s:%u:%u: ", d.file, static_cast<unsigned>(d.line),
               static_cast<unsigned>(d.column));
  if (d.severity == DS_ERROR) std::fprintf(stderr, "error %u: ", static_cast<unsigned>(d.number));
  else std::fputs(d.severity == DS_WARNING ? "warning: " : "fatal: ", stderr);
  std::fprintf(stderr, "%s\n", d.message);
  std::string text;
  if (FileLineText(d.file, d.lineStart, text)) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    WriteCaretLine(text, d.column);
  }
  if (d.note[0] != '\0')
    std::fprintf(stderr, "%s:%u:%u: note: %s\n", d.file, static_cast<unsigned>(d.line),
                 static_cast<unsigned>(d.column), d.note);
  std::fflush(stderr);
}

void ResetErrorReport() {
  ErrorCount = 0;
  Report = ErrorReportState{{}, WriteDiagnostic};
}
