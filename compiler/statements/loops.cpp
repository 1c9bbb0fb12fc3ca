// loop with quit, case with and without a selector, and for. A quit's jump waits in
// the QuitList for the end of its loop; a case selector and a for limit stay on the
// evaluation stack while the inner statements run, counted in StackDepth.
#include "compiler/statements/loops.h"

#include "compiler/codegen/emitter.h"
#include "zrc/opcodes.h"
#include "compiler/codegen/zrc_writer.h"
#include "compiler/driver/error_report.h"
#include "compiler/expressions/expressions.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/symbol_table.h"
#include "compiler/statements/statements.h"

namespace {

void EmitDrop() { Emit(DROP, 0, 0, FORM_NONE); }

void CompileIntegerExpression() {
  CompileExpression();
  RequireInteger();
}

// The instruction at the returned address gets its operand from a later fix-up.
uint16_t EmitForwardTest(uint8_t op) {
  MarkLabel();
  uint16_t at = LocationCounter;
  Emit(op, 0, 0, FORM_ADDRESS);
  return at;
}

// A further label's success jump: the first one jumps to its own address until the
// fix-up, every later one jumps back to the first.
void EmitLabelJump(uint16_t firstJump) {
  if (firstJump == LocationCounter) Emit(JMP, 0, firstJump, FORM_ADDRESS);
  else EmitJump(firstJump);
}

// label list -> expression {"," expression}; returns the address of the last test.
uint16_t CompileLabels(uint8_t test) {
  GetToken();
  CompileIntegerExpression();
  uint16_t lastTest = EmitForwardTest(test);
  if (!IsSymbolToken(',')) return lastTest;
  MarkLabel();
  uint16_t firstJump = LocationCounter;
  do {
    GetToken();
    EmitLabelJump(firstJump);
    WriteFixUp(lastTest);
    CompileIntegerExpression();
    lastTest = EmitForwardTest(test);
  } while (IsSymbolToken(','));
  WriteFixUp(firstJump);
  return lastTest;
}

// arm -> label list ":" statement; returns the address of the arm's last test.
uint16_t CompileArm(uint8_t test) {
  uint16_t lastTest = CompileLabels(test);
  if (!IsSymbolToken(':')) {
    ReportError(49);
    SkipToRecovery();
    return lastTest;
  }
  GetToken();
  CompileStatement();
  return lastTest;
}

// arms -> arm {";" arm} "other" statement. Every arm's exit jumps back to the first
// arm's exit jump, so that one fix-up completes them all.
void CompileArms(uint8_t test) {
  uint16_t lastTest = CompileArm(test);
  MarkLabel();
  uint16_t firstExit = LocationCounter;
  EmitJump(0);
  WriteFixUp(lastTest);
  while (IsSymbolToken(';')) {
    lastTest = CompileArm(test);
    EmitJump(firstExit);
    WriteFixUp(lastTest);
  }
  if (!IsSymbolToken(TK_OTHER)) ReportError(29);  // the token is taken as other
  GetToken();
  CompileStatement();
  WriteFixUp(firstExit);
}

struct ControlVariable {
  uint8_t level;
  uint8_t offset;
};

// True at the expected token; otherwise the error is reported and the statement skipped.
bool Expect(uint16_t code, uint16_t error) {
  if (IsSymbolToken(code)) return true;
  ReportError(error);
  SkipToRecovery();
  return false;
}

// The jump back to the FORTEST is written after FORNEXT by hand and continues its
// record; it is written even when the peephole stage dropped an unreachable FORNEXT.
void EmitForNext(ControlVariable v, uint16_t test) {
  Emit(FORNEXT, v.level, v.offset, FORM_LEVEL_BYTE);
  WriteRelocWord(test);
  RecordEnd = LocationCounter;
}

void LookUpControlVariable() {
  LookupName();
  if (FoundKind == SK_NONE) ReportError(10);
  else if (FoundKind != SK_INT_VAR && FoundKind != SK_ADDR_VAR) ReportError(33);
}

// The control variable, its start value and the limit, which stays on the stack;
// false when the statement ended at an error.
bool CompileForHead(ControlVariable& v) {
  GetToken();
  if (TokenClass != TC_NAME) {
    ReportError(33);
    SkipToRecovery();
    return false;
  }
  LookUpControlVariable();
  v = {FoundLevel, static_cast<uint8_t>(FoundValue)};
  GetToken();
  if (!Expect(TK_ASSIGN, 21)) return false;
  GetToken();
  CompileIntegerExpression();
  EmitStoreWord(v.level, v.offset);
  if (!Expect(',', 24)) return false;
  GetToken();
  CompileIntegerExpression();
  return Expect(TK_DO, 23);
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
    WriteFixUp(QuitList[QuitCount]);
  }
}

// quit -> "quit"; the values kept inside the loop are dropped before the jump.
void CompileQuit() {
  for (uint16_t depth = StackDepth; depth > LoopBase; --depth) EmitDrop();
  if (QuitCount >= QUIT_LIST_CAPACITY) {
    ReportError(4);
    QuitCount = QUIT_LIST_CAPACITY - 1;
  }
  MarkLabel();
  QuitList[QuitCount++] = LocationCounter;
  EmitJump(0);
  GetToken();
}

// case -> "case" [expression] "of" arms
void CompileCase() {
  GetToken();
  if (IsSymbolToken(TK_OF)) return CompileArms(JPF);
  CompileIntegerExpression();
  if (!Expect(TK_OF, 48)) return;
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
  uint16_t test = EmitForwardTest(FORTEST);
  GetToken();
  ++StackDepth;  // the limit
  CompileStatement();
  --StackDepth;
  EmitForNext(v, test);
  WriteFixUp(test);
}
