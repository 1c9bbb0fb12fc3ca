// The seam between the language server and the compiler: what one compilation of a
// document from memory tells the server. The server holds the documents and speaks the
// protocol; an Analyzer compiles and reports names, uses, scopes and errors.
//
// What the compiler side must do, and when (it is fed by calls that the compiler makes
// as it declares names, resolves them, switches files and reports errors):
//
// - Analyze compiles main.text as the compiler compiles a source file, from memory, with
//   no listing and no ZRC file, and answers every continue prompt with yes, so that all
//   errors are found. It is called again for every change, in the same process: every
//   run starts from a fresh state. It never ends the process and never throws.
// - An include statement forms its name as the compiler does (".MRV" added to a name
//   without ".") and asks reader.ReadInclude for it. nullptr means the file cannot be
//   opened: error 70. Two texts with the same uri are the same file (include cycles).
//   Every location names its file by SourceText::file of the text it lies in.
// - Positions: lines and columns from 0; a column counts bytes (each byte is one UTF-16
//   unit to the editor); a line ends at CR LF, LF or a lone CR. A token's range runs
//   from its first character to just past its last.
// - Diagnostics, in the order reported. When ReportError(n) is called: ERROR, number n,
//   the message with every "*" written out (error 41 reads ";" EXPECTED BUT NOT FOUND),
//   at the current token (an error found at the end of a file: an empty range just past
//   its last character). "EXPONENT TOO BIG": WARNING, number 0, at the literal. A
//   runtime error during the compilation (out of memory, code too big, a read past the
//   end): FATAL, the runtime error's number and message ("OUT OF MEMORY"), at the
//   position reached; the run ends there and what was found so far is returned, as
//   after errors 62 and 63.
// - Declarations, one for each name that EnterName enters, in that order, with the
//   DECLARE event below. Kind and value are the entry's as they stand when the entry is
//   released (at the end of its procedure, or of the compilation): a define's value, a
//   forward declaration completed by its procedure, a procedure made frameless, all
//   rewrite them. When `proc` completes a forward or entry declaration, `body` is the
//   name in that procedure's header, and the names of its block take that declaration
//   as their parent. When a procedure's block is over (its closing ";" read, or error
//   41 reported for it), extent ends there, and then a RELEASE event follows.
// - References: each name use that LookupName resolves (not the lookup inside
//   EnterName, nor the one that finds the forward declaration a procedure completes),
//   marked assigned when the statement stores to the variable it names.
// - Events, in compile order, from which the server knows which names are visible at a
//   position: DECLARE with the slot that EnterName used, at the end of the name; RELEASE
//   with the mark given to ReleaseNames, at the end of the procedure's closing ";"; READ
//   when reading switches to a file: into an include file (at 0,0 of that file) and back
//   to the including file (at the end of the include statement's ";").
// - Compounds: each compound statement that closed, in the order they close, from
//   the first letter of its "begin" (or its "[") to just past its "end" (or "]"), when
//   both stand in one file.
// - Cases: the arms of each case statement, from its "of" to the start of the token
//   after the other arm's statement, when both stand in one file.
// - Comments: each one that closed, from its "\\" to just past the "\\" that closes it,
//   or to the end of its line.
// - Inclusions: one for each include file read, when reading switches to it, with the
//   statement from the first letter of "include" to just past its ";".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

struct TextPosition {
  uint32_t line = 0;
  uint32_t column = 0;
  friend auto operator<=>(const TextPosition&, const TextPosition&) = default;
};

struct TextRange {
  TextPosition start;
  TextPosition end;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// A range in one of the files of a compilation.
struct SourceLocation {
  uint32_t file = 0;  // SourceText::file of the text it lies in
  TextRange range;
};

// A text the compiler reads: the main document (file 0) or an include file.
struct SourceText {
  uint32_t file = 0;  // numbered by the reader in the order handed out
  std::string uri;    // the file's identity
  std::string text;   // bytes, each one character (Latin-1)
};

class SourceReader {
 public:
  virtual ~SourceReader() = default;
  // The include file of that name as the tools would open it: open buffers first, then
  // the disk, beside the main document. nullptr: it cannot be opened. The text stays
  // valid until the analysis is over.
  virtual const SourceText* ReadInclude(std::string_view name) = 0;
};

enum class Severity : uint8_t { ERROR, WARNING, FATAL };

struct Diagnostic {
  SourceLocation where;
  Severity severity = Severity::ERROR;
  uint16_t number = 0;  // the compile error's (ERROR), the runtime error's (FATAL), 0
  std::string message;
};

// The symbol table's kinds, by the same numbers.
enum NameKind : uint8_t {
  NK_ADDR_VAR = 1,
  NK_INT_VAR = 3,
  NK_REAL_VAR = 4,
  NK_INT_CONST = 5,
  NK_REAL_CONST = 6,
  NK_PROC = 7,
  NK_REAL_PROC = 8,
  NK_FWD_PROC = 9,
  NK_REAL_FWD_PROC = 10,
  NK_FRAMELESS_PROC = 11,
  NK_REAL_FRAMELESS_PROC = 12,
  NK_INTRINSIC = 13,
  NK_REAL_INTRINSIC = 14,
  NK_EXTERNAL = 15,
  NK_REAL_EXTERNAL = 16,
};

// How a procedure's name was declared: plainly, by fproc/ffunc, by eproc/efunc, or as
// a link procedure.
enum class ProcedureForm : uint8_t { PLAIN, FORWARD, ENTRY, LINK };

struct Declaration {
  std::string name;       // as the symbol table keeps it: upper case, at most 16 characters
  uint8_t kind = NK_INT_VAR;
  uint8_t level = 0;      // the static level as stored: 0, 2, ..., 14
  uint16_t value = 0;     // frame offset, integer constant, code address, routine number
  double realValue = 0;   // the value of a real constant
  SourceLocation location;             // the name where it is declared (a stub's name)
  std::optional<SourceLocation> body;  // forward and entry: the name of the completing proc
  // In the file of the defining name (body, else location): for a procedure from its
  // keyword to the ";" after its block; for any other name the name itself.
  TextRange extent;
  int parent = -1;  // the declaration of the procedure whose block declares it; -1: main
  ProcedureForm form = ProcedureForm::PLAIN;
};

struct Reference {
  SourceLocation location;  // the name where it is used
  int declaration = -1;
  bool assigned = false;    // the statement stores to it: an assignment's target, a for variable
};

enum class ScopeEventType : uint8_t { DECLARE, RELEASE, READ };

struct ScopeEvent {
  ScopeEventType type = ScopeEventType::DECLARE;
  uint32_t file = 0;
  TextPosition at;
  int declaration = -1;  // DECLARE
  uint16_t slot = 0;     // DECLARE: the slot entered; RELEASE: the mark
};

// An include file read: its file number, and the include statement that read it, in
// the including file (from "include" to just past its ";").
struct Inclusion {
  uint32_t file = 0;
  SourceLocation statement;
};

struct AnalysisResult {
  std::vector<Diagnostic> diagnostics;
  std::vector<Inclusion> inclusions;
  std::vector<SourceLocation> compounds;  // begin ... end, [ ... ]: opening to past closing
  std::vector<SourceLocation> cases;      // the arms of a case: its "of" to the token after them
  std::vector<SourceLocation> comments;   // from the "\\" to past the closing one, or to the line end
  std::vector<Declaration> declarations;
  std::vector<Reference> references;
  std::vector<ScopeEvent> events;
};

class Analyzer {
 public:
  virtual ~Analyzer() = default;
  virtual AnalysisResult Analyze(const SourceText& main, SourceReader& reader) = 0;
};

// The declarations visible at a position of a file, innermost first, as the compiler
// saw them there: each name once, a hidden outer one left out.
std::vector<int> VisibleDeclarations(const AnalysisResult& result, uint32_t file,
                                     TextPosition at);

// The same at many places at once (each place's file and the end of its range), from
// one replay of the events: for rename, which asks at every place a name stands.
std::vector<std::vector<int>> VisibleDeclarationsAt(const AnalysisResult& result,
                                                    const std::vector<SourceLocation>& places);

// The analyzer that the mervo-lsp program runs.
std::unique_ptr<Analyzer> MakeAnalyzer();

}  // namespace lsp
