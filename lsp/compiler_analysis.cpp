// The compiler's analysis of a document: one in-process run of the compiler on the
// text held in memory, its include files read through the server's reader, the ZRC
// output on the null device and the console in memory. The compiler's observers tell
// it every declaration, use, release, file switch and diagnostic as they happen.
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "compiler/driver/compiler_main.h"
#include "compiler/driver/error_report.h"
#include "compiler/driver/source_input.h"
#include "compiler/driver/source_position.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/blocks.h"
#include "compiler/names/symbol_table.h"
#include "compiler/statements/statements.h"
#include "lsp/analysis.h"
#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/run.h"
#include "zrc/real_format.h"

namespace lsp {

namespace {

constexpr uint16_t NO_ENTRY = 0xFFFF;

// A procedure whose block is being compiled: its own declaration (-1 without a name),
// the one its names take as parent, and where its first keyword stands.
struct OpenProcedure {
  int declaration;
  int parentOfNames;
  SourceLocation keyword;
};

// Everything one compilation has told so far. The compiler's observers are plain
// functions, so the run in progress is reached through Active.
struct AnalysisRun {
  const SourceText* main = nullptr;
  SourceReader* reader = nullptr;
  AnalysisResult result;
  int slotDeclaration[NAME_CAPACITY];   // by symbol-table slot: the live declaration, or -1
  uint32_t slotFile[SOURCE_SLOTS] = {};  // by source slot: the file number read there
  TextPosition resumeAt[SOURCE_SLOTS];   // by include depth: where the including file goes on
  uint16_t depth = 0;
  // One include statement asks for its file several times (the check against the files
  // open in the chain, then the open): the reader is asked once.
  bool asked = false;
  std::string askedName;
  const SourceText* askedText = nullptr;
  // The procedure declaration being read, up to its name.
  SourceLocation keyword;
  bool link = false;
  ProcedureForm stubForm = ProcedureForm::FORWARD;
  std::vector<OpenProcedure> open;
  std::vector<SourcePlace> compounds;  // the compound statements open, innermost last
  std::vector<SourcePlace> cases;      // the case statements whose arms are open
  SourcePlace commentStart{};
  size_t lastUse = 0;  // references.size() right after the last lookup made one, else 0
  SourceLocation releaseAt;  // where the block that is over ended
};
AnalysisRun* Active = nullptr;

TextPosition PositionOf(const SourcePlace& place) {
  return {place.line - 1, place.column - 1};
}

uint32_t FileOf(uint16_t source) { return Active->slotFile[source]; }

SourceLocation LocationOf(const SourcePlace& start, const SourcePlace& end) {
  TextPosition from = PositionOf(start);
  bool sameLine = end.source == start.source && end.line == start.line && end.column > start.column;
  return {FileOf(start.source), {from, sameLine ? PositionOf(end) : from}};
}

SourceLocation CurrentName() {
  NamePlace place = CurrentNamePlace();
  return LocationOf(place.start, place.end);
}

SourceLocation CurrentTokenStart() { return LocationOf(Positions.tokenStart, Positions.tokenStart); }

Declaration& DeclarationAt(int index) {
  return Active->result.declarations[static_cast<size_t>(index)];
}

std::string StoredName(uint16_t slot) {
  std::string_view name = SymbolName(slot);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

// The entry's kind and value as they stand now, when it goes.
void Finish(uint16_t slot) {
  int index = Active->slotDeclaration[slot];
  if (index < 0) return;
  Declaration& name = DeclarationAt(index);
  name.kind = SymbolKinds[slot];
  name.level = SymbolLevels[slot];
  name.value = SymbolValues[slot];
  if (name.kind == NK_REAL_CONST && name.value < REAL_CONST_CAPACITY)
    name.realValue = DecodeReal(RealConstTable[name.value]);
  Active->slotDeclaration[slot] = -1;
}

int ParentOfNames() { return Active->open.empty() ? -1 : Active->open.back().parentOfNames; }

// ---- the compiler's observers

void Entered(uint16_t slot) {
  AnalysisRun& run = *Active;
  Declaration name;
  name.name = StoredName(slot);
  name.kind = SymbolKinds[slot];
  name.level = SymbolLevels[slot];
  name.value = SymbolValues[slot];
  name.location = CurrentName();
  name.extent = name.location.range;
  name.parent = ParentOfNames();
  if (name.kind == NK_FWD_PROC || name.kind == NK_REAL_FWD_PROC) name.form = run.stubForm;
  auto index = static_cast<int>(run.result.declarations.size());
  run.result.events.push_back(
      {ScopeEventType::DECLARE, name.location.file, name.location.range.end, index, slot});
  run.result.declarations.push_back(std::move(name));
  run.slotDeclaration[slot] = index;
}

// A use is the current token; a lookup of a name the scanner left behind (addr with no
// name after it) is none.
void Used(uint16_t index) {
  int declaration = Active->slotDeclaration[index];
  if (TokenClass != TC_NAME || declaration < 0) {
    Active->lastUse = 0;  // the lookup just made is no reference
    return;
  }
  Active->result.references.push_back({CurrentName(), declaration});
  Active->lastUse = Active->result.references.size();
}

void Releasing(uint16_t mark) {
  for (uint16_t slot = mark; slot < NameCount; ++slot) Finish(slot);
  const SourceLocation& at = Active->releaseAt;
  Active->result.events.push_back({ScopeEventType::RELEASE, at.file, at.range.start, -1, mark});
}

void Named(uint16_t index, bool completes) {
  AnalysisRun& run = *Active;
  int declaration = index == NO_ENTRY ? -1 : run.slotDeclaration[index];
  if (declaration >= 0) {
    Declaration& name = DeclarationAt(declaration);
    if (completes) {
      name.body = CurrentName();
    } else {
      name.form = run.link ? ProcedureForm::LINK : ProcedureForm::PLAIN;
    }
    const SourceLocation& defining = name.body ? *name.body : name.location;
    name.extent = defining.range;
    if (run.keyword.file == defining.file) name.extent.start = run.keyword.range.start;
  }
  run.open.push_back({declaration, declaration >= 0 ? declaration : ParentOfNames(), run.keyword});
}

// The block ends with its ";", or where error 41 found none.
void BlockOver() {
  AnalysisRun& run = *Active;
  run.releaseAt = IsSymbolToken(';') ? LocationOf(Positions.consumed, Positions.consumed)
                                     : CurrentTokenStart();
  if (run.open.empty()) return;
  OpenProcedure procedure = run.open.back();
  run.open.pop_back();
  if (procedure.declaration < 0) return;
  Declaration& name = DeclarationAt(procedure.declaration);
  const SourceLocation& defining = name.body ? *name.body : name.location;
  if (procedure.keyword.file == defining.file && run.releaseAt.file == defining.file)
    name.extent = {procedure.keyword.range.start, run.releaseAt.range.start};
}

void ProcedureStepTaken(ProcedureStep step, uint16_t index) {
  AnalysisRun& run = *Active;
  switch (step) {
    case PS_BEGIN:
      run.keyword = CurrentTokenStart();
      run.link = IsSymbolToken(TK_LINK);
      break;
    case PS_NAMED: Named(index, false); break;
    case PS_COMPLETES: Named(index, true); break;
    case PS_BLOCK_OVER: BlockOver(); break;
    case PS_FORWARD_STUBS: run.stubForm = ProcedureForm::FORWARD; break;
    case PS_ENTRY_STUBS: run.stubForm = ProcedureForm::ENTRY; break;
  }
}

// Into an include file: CurChar is still the ";" of the include statement, in the
// including file. Back out: reading goes on just past that ";".
void Switched(uint16_t depth) {
  AnalysisRun& run = *Active;
  if (depth > run.depth && depth < SOURCE_SLOTS) {
    TextPosition semicolon = PositionOf(Positions.current);
    run.resumeAt[depth] = {semicolon.line, semicolon.column + 1};
    run.slotFile[depth] = run.askedText != nullptr ? run.askedText->file : 0;
    run.asked = false;  // the same name included again is read again
    // The scanner's token is still the word "include", in the including file.
    const SourcePlace& include = Positions.tokenStart;
    run.result.inclusions.push_back(
        {run.slotFile[depth], {FileOf(include.source), {PositionOf(include), run.resumeAt[depth]}}});
    run.result.events.push_back({ScopeEventType::READ, run.slotFile[depth], {0, 0}, -1, 0});
  } else if (depth < run.depth) {
    run.result.events.push_back(
        {ScopeEventType::READ, run.slotFile[depth], run.resumeAt[run.depth], -1, 0});
  }
  run.depth = depth;
}

// A compound statement opens at its current "begin" and closes at its current "end";
// a name assigned is the use just resolved.
void StatementStepTaken(StatementStep step) {
  AnalysisRun& run = *Active;
  if (step == SS_NAME_ASSIGNED) {
    if (!run.result.references.empty() && run.lastUse == run.result.references.size())
      run.result.references.back().assigned = true;
    return;
  }
  bool compound = step == SS_COMPOUND_OPENS || step == SS_COMPOUND_CLOSES;
  std::vector<SourcePlace>& open = compound ? run.compounds : run.cases;
  if (step == SS_COMPOUND_OPENS || step == SS_CASE_OPENS) {
    open.push_back(Positions.tokenStart);
    return;
  }
  if (open.empty()) return;
  SourcePlace start = open.back();
  open.pop_back();
  const SourcePlace end = compound ? SourcePlace(Positions.consumed) : SourcePlace(Positions.tokenStart);
  if (start.source != end.source) return;
  SourceLocation where = {FileOf(start.source), {PositionOf(start), PositionOf(end)}};
  (compound ? run.result.compounds : run.result.cases).push_back(where);
}

// A comment opens at its "\\" and closes at the "\\" (taken in) or line feed (left out).
void CommentStepTaken(CommentStep step) {
  AnalysisRun& run = *Active;
  if (step == CM_OPENS) {
    run.commentStart = Positions.current;
    return;
  }
  TextPosition start = PositionOf(run.commentStart);
  SourcePlace current = Positions.current;  // derived once
  TextPosition end = PositionOf(current);
  if (CurChar == '\\') ++end.column;
  if (current.source == run.commentStart.source && end.line == start.line)
    run.result.comments.push_back({FileOf(run.commentStart.source), {start, end}});
}

Severity SeverityOf(DiagnosticSeverity severity) {
  if (severity == DS_WARNING) return Severity::WARNING;
  return severity == DS_FATAL ? Severity::FATAL : Severity::ERROR;
}

void Diagnosed(const ::Diagnostic& found) {
  TextPosition start = {found.line - 1, found.column - 1};
  TextPosition end = {found.line - 1, found.endColumn - 1};
  Active->result.diagnostics.push_back({{FileOf(found.source), {start, end}},
                                        SeverityOf(found.severity), found.number, found.message});
}

// The runtime's file layer asks here for every file the compilation opens by name.
bool LookUpInclude(const std::string& formedName, MemoryFile& file) {
  AnalysisRun& run = *Active;
  if (!run.asked || run.askedName != formedName) {
    run.askedText = run.reader->ReadInclude(formedName);
    run.askedName = formedName;
    run.asked = true;
  }
  if (run.askedText == nullptr) return false;
  file = {run.askedText->text, run.askedText->uri};
  return true;
}

// The run's body: the runtime has been reset (and with it the file lookup), the
// compiler is reset here, and then the observers are set.
void AnalysisBody() {
  SetMemoryFileLookup(LookUpInclude);
  ResetCompiler();
  SetDiagnosticObserver(Diagnosed);
  SetNameObservers({Entered, Used, Releasing});
  SetProcedureObserver(ProcedureStepTaken);
  SetSourceSwitchObserver(Switched);
  SetStatementObserver(StatementStepTaken);
  SetCommentObserver(CommentStepTaken);
  const SourceText& main = *Active->main;
  CompileOpenSource(FileOpenMemory({main.text, main.uri}), "MAIN.MRV");
}

// The names still in the table at the end (the main program's, or all of them after a
// run that ended early) take their kinds and values from there.
void FinishLiveNames() {
  for (uint16_t slot = 0; slot < NameCount && slot < NAME_CAPACITY; ++slot) Finish(slot);
}

// Whatever fails outside the compiler's own errors (memory for the results) ends the
// analysis as a fatal error where the compiler stood.
void NoteFailure(const char* message) {
  Active->result.diagnostics.push_back(
      {CurrentTokenStart(), Severity::FATAL, RTE_OUT_OF_MEMORY, message});
}

class CompilerAnalyzer : public Analyzer {
 public:
  AnalysisResult Analyze(const SourceText& main, SourceReader& reader) override {
    auto run = std::make_unique<AnalysisRun>();
    run->main = &main;
    run->reader = &reader;
    run->slotFile[0] = main.file;
    for (int& declaration : run->slotDeclaration) declaration = -1;
    Active = run.get();
    ConsoleAttachMemory("");  // at the end of the input every prompt goes on
    try {
      const char* const argv[] = {"mervo-lsp"};
      RunProgram(AnalysisBody, 1, argv);
      FinishLiveNames();
    } catch (const std::bad_alloc&) {
      NoteFailure("OUT OF MEMORY");
    } catch (const std::exception& failure) {
      NoteFailure(failure.what());
    }
    ConsoleTakeOutput();
    ConsoleAttachHost();
    Active = nullptr;
    return std::move(run->result);
  }
};

}  // namespace

std::unique_ptr<Analyzer> MakeAnalyzer() { return std::make_unique<CompilerAnalyzer>(); }

}  // namespace lsp
