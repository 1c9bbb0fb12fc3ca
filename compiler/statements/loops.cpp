// loop with quit, case with and without a selector, and for. A quit's jump waits in
// the QuitList for the end of its loop; a case selector and a for limit stay on the
// evaluation stack while the inner statements run, counted in StackDepth.
#include "compiler/statements/loops.h"

#include "compiler/codegen/emitter.h"
#include "compiler/codegen/zrc_writer.h"
#include "compiler/driver/error_report.h"
#include "compiler/expressions/expressions.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/symbol_table.h"
#include "compiler/statements/statements.h"
#include "zrc/opcodes.h"

uint16_t StackDepth = 0;
uint16_t LoopBase = 0;
uint16_t QuitList[QUIT_LIST_CAPACITY];
uint16_t QuitCount = 0;

namespace {

void EmitDrop() { Emit(DROP, 0, 0); }

void CompileIntegerExpression() {
  CompileExpression();
  RequireInteger();
}

// A further label's success jump: the first one jumps to its own address until the
// fix-up, every later one jumps back to the first.
void EmitLabelJump(uint16_t firstJump) {
  if (firstJump == LocationCounter) Emit(JMP, 0, firstJump);
  else EmitJump(firstJump);
}

// label list -> expression {"," expression}; returns the address of the last test.
uint16_t CompileLabels(uint8_t test) {
  GetToken();
  CompileIntegerExpression();
  uint16_t lastTest = EmitForwardJump(test);
  if (!IsSymbolToken(',')) return lastTest;
  MarkLabel();
  uint16_t firstJump = LocationCounter;
  do {
    GetToken();
    EmitLabelJump(firstJump);
    PatchJump(lastTest);
    CompileIntegerExpression();
    lastTest = EmitForwardJump(test);
  } while (IsSymbolToken(','));
  PatchJump(firstJump);
  return lastTest;
}

// arm -> label list ":" statement; returns the address of the arm's last test.
uint16_t CompileArm(uint8_t test) {
  uint16_t lastTest = CompileLabels(test);
  if (!IsSymbolToken(':')) {
    SkipAfterError(ERR_COLON_EXPECTED);
    return lastTest;
  }
  GetToken();
  CompileStatement();
  return lastTest;
}

// arms -> arm {";" arm} "other" statement. Every arm's exit jumps back to the first
// arm's exit jump, so that one fix-up completes them all.
void CompileArms(uint8_t test) {
  NoteStatementStep(SS_CASE_OPENS);
  uint16_t lastTest = CompileArm(test);
  uint16_t firstExit = EmitForwardJump(JMP);
  PatchJump(lastTest);
  while (IsSymbolToken(';')) {
    lastTest = CompileArm(test);
    EmitJump(firstExit);
    PatchJump(lastTest);
  }
  TakeTokenAsSymbol(TK_OTHER, ERR_OTHER_EXPECTED);  // whatever stands there is taken as other
  CompileStatement();
  NoteStatementStep(SS_CASE_CLOSES);
  PatchJump(firstExit);
}

struct ControlVariable {
  uint8_t level;
  uint8_t offset;
};

// True at the expected symbol, which stays current; otherwise the error is reported, the
// statement skipped (SkipAfterError), and the result is false.
bool AtSymbolOrSkipStatement(uint16_t code, uint16_t error) {
  if (IsSymbolToken(code)) return true;
  SkipAfterError(error);
  return false;
}

// The jump back to the FORTEST is written after FORNEXT by hand and continues its
// record; it is written even when the peephole stage dropped an unreachable FORNEXT.
void EmitForNext(ControlVariable v, uint16_t test) {
  Emit(FORNEXT, v.level, v.offset);
  WriteRelocWord(test);
  SetRecordEnd();
}

void LookUpControlVariable() {
  LookupName();
  if (FoundKind == SK_NONE) ReportError(ERR_UNDECLARED_NAME);
  else if (FoundKind != SK_INT_VAR && FoundKind != SK_ADDR_VAR)
    ReportError(ERR_INTEGER_VARIABLE_EXPECTED);
}

// The control variable, its start value and the limit, which stays on the stack;
// false when the statement ended at an error.
bool CompileForHead(ControlVariable& v) {
  GetToken();
  if (TokenClass != TC_NAME) {
    SkipAfterError(ERR_INTEGER_VARIABLE_EXPECTED);
    return false;
  }
  LookUpControlVariable();
  if (FoundKind == SK_INT_VAR || FoundKind == SK_ADDR_VAR) NoteStatementStep(SS_NAME_ASSIGNED);
  v = {FoundLevel, static_cast<uint8_t>(FoundValue)};
  GetToken();
  if (!AtSymbolOrSkipStatement(TK_ASSIGN, ERR_ASSIGN_EXPECTED)) return false;
  GetToken();
  CompileIntegerExpression();
  EmitStoreWord(v.level, v.offset);
  if (!AtSymbolOrSkipStatement(',', ERR_COMMA_EXPECTED)) return false;
  GetToken();
  CompileIntegerExpression();
  return AtSymbolOrSkipStatement(TK_DO, ERR_DO_EXPECTED);
}

}  // namespace

// loop -> "loop" statement
void CompileLoop() {
  uint16_t outerQuits = QuitCount;
  GetToken();
  MarkLabel();
  uint16_t top = LocationCounter;
  CompileStatementInLoop(StackDepth);
  EmitJump(top);
  while (QuitCount > outerQuits) {  // newest first
    --QuitCount;
    PatchJump(QuitList[QuitCount]);
  }
}

// quit -> "quit"; the values kept inside the loop are dropped before the jump.
void CompileQuit() {
  for (uint16_t depth = StackDepth; depth > LoopBase; --depth) EmitDrop();
  if (QuitCount >= QUIT_LIST_CAPACITY) {
    ReportError(ERR_TOO_MANY_QUITS);
    QuitCount = QUIT_LIST_CAPACITY - 1;
  }
  QuitList[QuitCount++] = EmitForwardJump(JMP);
  GetToken();
}

// case -> "case" [expression] "of" arms
void CompileCase() {
  GetToken();
  if (IsSymbolToken(TK_OF)) return CompileArms(JPF);
  CompileIntegerExpression();
  if (!AtSymbolOrSkipStatement(TK_OF, ERR_OF_EXPECTED)) return;
  ++StackDepth;  // the selector
  CompileArms(CASE);
  EmitDrop();
  --StackDepth;
}

// for -> "for" name ":=" expression "," expression "do" statement
void CompileFor() {
  ControlVariable v{};
  if (!CompileForHead(v)) return;
  EmitLoadWord(v.level, v.offset);
  uint16_t test = EmitForwardJump(FORTEST);
  GetToken();
  ++StackDepth;  // the limit
  CompileStatement();
  --StackDepth;
  EmitForNext(v, test);
  PatchJump(test);
}

void CompileStatementInLoop(uint16_t base) {
  uint16_t outer = LoopBase;
  LoopBase = base;
  CompileStatement();
  LoopBase = outer;
}

void ResetLoops() {
  StackDepth = 0;
  LoopBase = 0;
  QuitCount = 0;
  for (uint16_t& address : QuitList) address = 0;
}
