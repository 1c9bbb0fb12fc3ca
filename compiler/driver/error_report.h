// Compile errors: the replay of the source that led to the error, the numbered
// message, and the question whether to go on. Every error, the warning of a literal
// too big and a runtime error that ends a compilation are also given as a diagnostic
// record: where in which file, how severe, which number and message. The record goes
// to one observer, by default the writer of diagnostics on standard error.
#pragma once

#include <cstdint>

#include "compiler/driver/source_position.h"

extern uint16_t ErrorCount;

// The compile errors, by the message each one prints ("*" stands for EXPECTED BUT NOT
// FOUND). The numbers are the system's own: users and editors know the errors by them.
enum : uint16_t {
  ERR_TOO_MANY_VARIABLES = 1,
  ERR_TOO_MANY_REAL_CONSTANT_NAMES = 2,
  ERR_TOO_MANY_NAMES = 3,
  ERR_TOO_MANY_QUITS = 4,
  ERR_TOO_MANY_STATIC_LEVELS = 5,
  ERR_NUMBER_OUT_OF_RANGE = 6,       // a literal
  ERR_CODE_NUMBER_OUT_OF_RANGE = 7,  // the number of a code declaration; same message
  ERR_UNDECLARED_NAME = 10,
  ERR_NAME_ALREADY_DECLARED = 11,
  ERR_ILLEGAL_START_OF_STATEMENT = 20,
  ERR_ASSIGN_EXPECTED = 21,  // ":="*
  ERR_THEN_EXPECTED = 22,
  ERR_DO_EXPECTED = 23,
  ERR_COMMA_EXPECTED = 24,
  ERR_ILLEGAL_FACTOR = 26,
  ERR_STATEMENT_STARTING_WITH_CONSTANT = 27,
  ERR_UNTIL_EXPECTED = 28,
  ERR_OTHER_EXPECTED = 29,
  ERR_ELSE_EXPECTED = 30,
  ERR_DIGIT_EXPECTED = 31,
  ERR_INTEGER_VARIABLE_EXPECTED = 33,
  ERR_EQUALS_EXPECTED = 40,
  ERR_SEMICOLON_EXPECTED = 41,
  ERR_CONSTANT_EXPECTED = 42,
  ERR_VARIABLE_EXPECTED = 43,
  ERR_CLOSE_PAREN_EXPECTED = 44,
  ERR_NAME_EXPECTED = 45,
  ERR_MIXED_MODE = 46,
  ERR_INTEGER_EXPECTED = 47,
  ERR_OF_EXPECTED = 48,
  ERR_COLON_EXPECTED = 49,
  ERR_CLOSE_BRACKET_EXPECTED = 50,
  ERR_NO_ARGUMENTS_DECLARED = 51,
  ERR_STATEMENT_STARTING_WITH_ELSE = 52,
  ERR_STATEMENT_STARTING_WITH_OTHER = 53,
  ERR_QUIT_NOT_IN_A_LOOP = 60,
  ERR_EOF_EXPECTED = 61,
  ERR_EOF_INSIDE_A_BLOCK = 62,
  ERR_EOF_INSIDE_A_STRING = 63,
  ERR_ILLEGAL_CHARACTER_IN_A_STRING = 64,
  ERR_FPROC_NOT_AT_SAME_LEVEL = 65,
  ERR_FPROC_REFERENCE_NOT_FOUND = 66,
  ERR_PROC_OR_FUNC_EXPECTED = 67,
  ERR_EPROCS_AND_LINKS_MUST_BE_GLOBAL = 68,
  ERR_INCLUDES_NESTED_TOO_DEEP = 69,
  ERR_BAD_FILE_SPEC = 70,
};

// Returns only when the user chose to continue; the error is then counted and the ZRC
// output is silenced for the rest of the run. A note says more about the cause (which
// file was looked for, and where) in the diagnostic only; the console is the same.
void ReportError(uint16_t n, const char* note = nullptr);

// Ends the compilation at once, as after a declined prompt (errors 62 and 63): no end
// record, no summary lines, exit status 1.
[[noreturn]] void AbandonCompilation();

// A warning: the message and a new line on the console (nothing else: it is not
// counted, asks nothing and leaves the ZRC output as it is), and its diagnostic.
void ReportWarning(const char* message);

// Observes the runtime errors of a compilation (SetRuntimeErrorObserver): each one that
// ends the run is also a diagnostic, at the current character.
void ReportRuntimeErrorAtSource(uint16_t n, const char* runtimeMessage);

enum DiagnosticSeverity : uint8_t {
  DS_ERROR = 0,    // a numbered compile error, reported and counted (or declined)
  DS_WARNING = 1,  // "EXPONENT TOO BIG": the compilation goes on as if nothing happened
  DS_FATAL = 2,    // a runtime error that ends the run
};

constexpr int DIAGNOSTIC_MESSAGE_SIZE = 64;
constexpr int DIAGNOSTIC_NOTE_SIZE = 512;

// One diagnostic, filled when it is reported; the observer is called with it before the
// console asks whether to go on (before a fatal error's console report), so that it can
// be taken in process as well as on standard error.
//   file       the host file the token came from, by the name it was opened by:
//              relative as the user gave it, "/" between directories, and its last
//              part spelt as on disk (bad.mrv for "compiler bad", defs.mrv for
//              "include defs;"), so that an editor opens that very file
//   line       from 1; CR LF, LF and a lone CR each end a line
//   lineStart  the byte offset in the file where that line starts
//   column     from 1, in bytes (a tab is one): an error or warning stands at the first
//              character of the current token, a fatal error at the current character;
//              the end of a file lies just past its last character
//   endColumn  just past the token's last character on its line; equal to column when
//              there is nothing to mark (the end of file, a fatal error, a token that
//              runs onto a later line, such as a string)
//   severity   DS_ERROR, DS_WARNING or DS_FATAL
//   number     the compile error's number (1 to 70), 0 for the warning, the runtime
//              error's number (2 out of memory, 3 I/O error, ...) when fatal
//   message    as the console writes it, "*" written out (";" EXPECTED BUT NOT FOUND);
//              a fatal error's without the report's ": " and blank (I/O ERROR)
//   source     the file's slot (SourcePlace::source): 0 the main file, k the include
//              file open at depth k
//   note       more about the cause, or empty: for error 70, why the include file
//              could not be read (the host file looked for, and from which directory)
struct Diagnostic {
  char file[SOURCE_NAME_SIZE];
  uint32_t line;
  uint64_t lineStart;
  uint32_t column;
  uint32_t endColumn;
  DiagnosticSeverity severity;
  uint16_t number;
  char message[DIAGNOSTIC_MESSAGE_SIZE];
  uint16_t source;
  char note[DIAGNOSTIC_NOTE_SIZE];
};

// The one consumer of every record. Reset to WriteDiagnostic at the start of every run
// (ResetCompiler), so an embedding sets its own after that; nullptr drops the records.
// The record passed is valid during the call only.
using DiagnosticObserver = void (*)(const Diagnostic&);
void SetDiagnosticObserver(DiagnosticObserver observer);

// Standard error, in the form editors and build logs read, then the source line and a
// "^" under the column (tabs of the line repeated before it, so that it lines up):
//   FILE:LINE:COLUMN: error N: MESSAGE
//   FILE:LINE:COLUMN: warning: MESSAGE
//   FILE:LINE:COLUMN: fatal: MESSAGE
// and after them, when the record has a note, "FILE:LINE:COLUMN: note: NOTE".
// The source line is read from the file again; when that fails (or the line is longer
// than the file layer gives), only the first line is written.
void WriteDiagnostic(const Diagnostic& d);

void ResetErrorReport();
