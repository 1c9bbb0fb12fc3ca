// Blocks and procedures: the declarations part, the procedures part with nested
// procedures and forward stubs, the body with its ENTER and RET or RTS, static levels,
// and the rule that compiles a procedure without a frame of its own.
#include "compiler/names/blocks.h"

#include "compiler/codegen/emitter.h"
#include "compiler/codegen/zrc_writer.h"
#include "compiler/driver/error_report.h"
#include "compiler/driver/source_input.h"
#include "compiler/expressions/factors.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/declarations.h"
#include "compiler/names/symbol_table.h"
#include "compiler/statements/loops.h"
#include "runtime/devices.h"
#include "runtime/memory.h"
#include "zrc/opcodes.h"

namespace {

constexpr uint16_t NO_ENTRY = 0xFFFF;  // a procedure declared without a name
constexpr uint16_t JUMP_SIZE = 3;
constexpr uint16_t LEVEL_STEP = 2;

// What a block keeps while it is compiled. The open blocks form a chain, innermost
// first, so that a call from a nested procedure can reach the block it calls.
struct Block {
  uint16_t procIndex;
  uint16_t frameSize;
  uint16_t start;            // address of the jump over the procedures part
  uint16_t proceduresStart;  // LocationCounter when the procedures part began
  uint16_t pending;          // fproc stubs of this block still without their body
  bool calledFromInside;     // CALLed from a procedure nested in it: keeps its frame
  Block* outer;
};

struct BlockState {
  Block* innermost = nullptr;
  ProcedureObserver observer = nullptr;
};
BlockState State;

void NoteProcedureStep(ProcedureStep step, uint16_t index = NO_ENTRY) {
  if (State.observer != nullptr) State.observer(step, index);
}

// eproc/efunc stubs belong to the main program, ahead of its procedures part.
void DeclareEntryStubs() {
  if (CurrentLevel != 0) {
    SkipAfterError(ERR_EPROCS_AND_LINKS_MUST_BE_GLOBAL);
    return;
  }
  uint16_t notCounted = 0;  // entry stubs never wait for a body
  NoteProcedureStep(PS_ENTRY_STUBS);
  DeclareStubs(FORM_ENTRY, notCounted);
}

// declarations part -> {variables | code | ext | define | eproc}
bool CompileDeclaration(Block& block) {
  if (TokenClass != TC_SYMBOL) return false;
  switch (Token) {
    case TK_INT: DeclareVariables(SK_INT_VAR, block.frameSize); return true;
    case TK_ADDR: case TK_CHAR: DeclareVariables(SK_ADDR_VAR, block.frameSize); return true;
    case TK_REAL: DeclareVariables(SK_REAL_VAR, block.frameSize); return true;
    case TK_CODE: DeclareCode(); return true;
    case TK_EXT: DeclareExt(); return true;
    case TK_DEFINE: DeclareDefine(); return true;
    case TK_EPROC: case TK_EFUNC: DeclareEntryStubs(); return true;
    default: return false;
  }
}

void CompileProcedure(Block& block, bool link);

// link -> "link" ("proc" | "func") ...; the mark stands right before the procedure.
void CompileLinkedProcedure(Block& block) {
  if (CurrentLevel != 0) ReportError(ERR_EPROCS_AND_LINKS_MUST_BE_GLOBAL);
  WriteLinkMark();
  GetToken();
  if (IsSymbolToken(TK_PROC) || IsSymbolToken(TK_FUNC)) CompileProcedure(block, true);
  else ReportError(ERR_PROC_OR_FUNC_EXPECTED);  // the token is the next item of the procedures part
}

// procedures part -> {["link"] procedure | fproc}
bool CompileProcedurePart(Block& block) {
  if (TokenClass != TC_SYMBOL) return false;
  switch (Token) {
    case TK_LINK: NoteProcedureStep(PS_BEGIN); CompileLinkedProcedure(block); return true;
    case TK_PROC: case TK_FUNC: NoteProcedureStep(PS_BEGIN); CompileProcedure(block, false); return true;
    case TK_FPROC: case TK_FFUNC:
      NoteProcedureStep(PS_FORWARD_STUBS);
      DeclareStubs(FORM_ADDRESS, block.pending);
      return true;
    default: return false;
  }
}

// The jump at the block's start leads over the procedures part; with nothing to leap
// it is given up and the body is written over it.
void PlaceBodyStart(const Block& block) {
  if (LocationCounter == block.start + JUMP_SIZE) {
    Retract(JUMP_SIZE);
  } else {
    PatchJump(block.start);
  }
}

void EmitEnter(const Block& block, bool frameRequired) {
  if (block.frameSize > 0) {
    Emit(ENTER, 0, block.frameSize);
    SetFrameless(false);
    if (block.frameSize > MAX_FRAME_SIZE) ReportError(ERR_TOO_MANY_VARIABLES);
  }
  if (frameRequired || block.calledFromInside) SetFrameless(false);
}

// Without a frame the body runs in its caller's frame, one level out.
void MakeFrameless(const Block& block) {
  if (block.procIndex == NO_ENTRY) return;
  uint8_t kind = SymbolKinds[block.procIndex];
  if (kind == SK_PROC) SetSymbolKind(block.procIndex, SK_FRAMELESS_PROC);
  else if (kind == SK_REAL_PROC) SetSymbolKind(block.procIndex, SK_REAL_FRAMELESS_PROC);
}

void CompileBody(const Block& block) {
  uint16_t level = CurrentLevel;
  if (FramelessFlag) {
    MakeFrameless(block);
    SetCurrentLevel(static_cast<uint16_t>(CurrentLevel - LEVEL_STEP));
  }
  CompileStatementInLoop(StackDepth);
  Emit(FramelessFlag ? RTS : RET, 0, 0);
  SetCurrentLevel(level);
}

// A procedure's own index, and whether it must keep a frame whatever it declares.
struct ProcedureEntry {
  uint16_t index;
  bool frameRequired;
};

// The body of a forward or entry procedure: its stub now jumps here.
ProcedureEntry CompleteForward(Block& block, uint8_t kind) {
  uint16_t index = FoundIndex, stub = FoundValue;
  NoteProcedureStep(PS_COMPLETES, index);
  uint8_t completed = FoundKind == SK_FWD_PROC ? SK_PROC : SK_REAL_PROC;
  if (FoundLevel != CurrentLevel) ReportError(ERR_FPROC_NOT_AT_SAME_LEVEL);
  PatchJump(stub);
  SetSymbolValue(index, LocationCounter);
  SetSymbolKind(index, completed);
  if (completed != kind) ReportError(ERR_MIXED_MODE);
  if (stub >= block.proceduresStart) --block.pending;  // a stub of this procedures part
  SetFrameless(false);
  return {index, true};
}

// procedure name -> ["int" | "real"] name
ProcedureEntry DeclareProcedureName(Block& block, bool link) {
  uint8_t kind = SK_PROC;
  GetToken();
  if (IsSymbolToken(TK_REAL)) {
    kind = SK_REAL_PROC;
    GetToken();
  } else if (IsSymbolToken(TK_INT)) {
    GetToken();
  }
  SetFrameless(!link);
  if (TokenClass != TC_NAME) {
    ReportError(ERR_NAME_EXPECTED);
    NoteProcedureStep(PS_NAMED);
    return {NO_ENTRY, link};
  }
  LookupDeclaredName();
  if (FoundKind == SK_FWD_PROC || FoundKind == SK_REAL_FWD_PROC) return CompleteForward(block, kind);
  uint16_t index = EnterName(kind, static_cast<uint8_t>(CurrentLevel), LocationCounter);
  NoteProcedureStep(PS_NAMED, index);
  return {index, link};
}

// The rest of the header, as a rule the argument names, means nothing to the compiler:
// it is passed over up to ";" on the same line.
void SkipHeader() {
  while (CurChar != ';' && CurChar != CH_CR && CurChar != CH_LF) GetChar();
  if (CurChar != ';') ReportError(ERR_SEMICOLON_EXPECTED);
  GetChar();
  GetToken();
}

// procedure -> ("proc" | "func") ["int" | "real"] name header ";" block ";"
void CompileProcedure(Block& block, bool link) {
  ProcedureEntry entry = DeclareProcedureName(block, link);
  uint16_t outerLevel = CurrentLevel;
  SetCurrentLevel(static_cast<uint16_t>(CurrentLevel + LEVEL_STEP));
  if (CurrentLevel > MAX_LEVEL) ReportError(ERR_TOO_MANY_STATIC_LEVELS);
  SkipHeader();
  uint16_t mark = NameCount;
  uint16_t realMark = RealConstCount;
  CompileBlock(entry.index, entry.frameRequired);
  NoteProcedureStep(PS_BLOCK_OVER, entry.index);
  TakeSymbolOrKeepToken(';', ERR_SEMICOLON_EXPECTED);
  ReleaseNames(mark);
  ReleaseRealConstants(realMark);
  SetCurrentLevel(outerLevel);
}

// Told of every CALL of an SK_PROC or SK_REAL_PROC entry: a procedure called from a
// procedure declared inside it keeps its frame, so that its RET matches those CALLs.
void NoteProcedureCall(uint16_t index) {
  for (Block* b = State.innermost; b != nullptr; b = b->outer) {
    if (b->procIndex == index) b->calledFromInside = true;
  }
}

void OpenBlock(Block& block, uint16_t procIndex) {
  block = {procIndex, static_cast<uint16_t>(CurrentLevel == 0 ? 5 : 0), 0, 0, 0, false,
           State.innermost};
  State.innermost = &block;
}

}  // namespace

// block -> {declaration} {procedure} statement
void CompileBlock(uint16_t procIndex, bool frameRequired) {
  NestGuard guard;
  Block block;
  OpenBlock(block, procIndex);
  block.start = EmitForwardJump(JMP);
  while (CompileDeclaration(block)) {}
  block.proceduresStart = LocationCounter;
  while (CompileProcedurePart(block)) {}
  PlaceBodyStart(block);
  EmitEnter(block, frameRequired);
  State.innermost = block.outer;  // from here on its kind is decided
  CompileBody(block);
  if (QuitCount != 0) ReportError(ERR_QUIT_NOT_IN_A_LOOP);
  if (block.pending != 0) ReportError(ERR_FPROC_REFERENCE_NOT_FOUND);
}

void SetProcedureObserver(ProcedureObserver observer) { State.observer = observer; }

void ResetBlocks() {
  State = BlockState{};
  SetProcedureCallObserver(NoteProcedureCall);
}
