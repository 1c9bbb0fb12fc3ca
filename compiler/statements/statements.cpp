// Statements: the dispatch, compound statements, if, while, repeat, return, exit,
// assignments and procedure calls. Code is emitted while the statement is parsed; every
// forward jump is completed by a fix-up as soon as its target is known.
#include "compiler/statements/statements.h"

#include "compiler/codegen/emitter.h"
#include "compiler/codegen/zrc_writer.h"
#include "compiler/driver/device_record.h"
#include "compiler/driver/error_report.h"
#include "compiler/expressions/expressions.h"
#include "compiler/expressions/factors.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/symbol_table.h"
#include "compiler/statements/loops.h"
#include "runtime/memory.h"
#include "zrc/opcodes.h"

namespace {

StatementObserver Observer = nullptr;

// A constant-false condition noted by if and while: the statement is given up when it
// is over, unless a quit inside it still waits for its loop.
struct FalseNote {
  bool constantFalse;
  uint16_t quitCount;
};

FalseNote NoteCondition() { return {OptimizeFlag && LastPushesZero(), QuitCount}; }

bool GivesUp(const FalseNote& note) { return note.constantFalse && QuitCount == note.quitCount; }

// Sets the location counter back to start: the code from there on is written over.
void GiveUpFrom(uint16_t start) { Retract(static_cast<uint16_t>(LocationCounter - start)); }

// The tokens at which a statement is empty: nothing is compiled and nothing consumed.
bool EndsStatement() {
  if (TokenClass != TC_SYMBOL) return false;
  switch (Token) {
    case TK_ELSE: case TK_OTHER: case ';': case ']': case TK_END: case TK_UNTIL: case TK_EOF:
      return true;
    default: return false;
  }
}

// compound -> ("begin" | "[") statement {";" statement} ("end" | "]")
void CompileCompound() {
  NoteStatementStep(SS_COMPOUND_OPENS);
  GetToken();
  for (;;) {
    if (IsSymbolToken(TK_ELSE)) { ReportError(ERR_STATEMENT_STARTING_WITH_ELSE); GetToken(); }
    if (IsSymbolToken(TK_OTHER)) { ReportError(ERR_STATEMENT_STARTING_WITH_OTHER); GetToken(); }
    CompileStatement();
    if (IsSymbolToken(';')) {
      GetToken();
    } else if (IsSymbolToken(TK_END) || IsSymbolToken(']')) {
      NoteStatementStep(SS_COMPOUND_CLOSES);
      GetToken();
      return;
    } else if (IsSymbolToken(TK_EOF)) {
      ReportError(ERR_EOF_INSIDE_A_BLOCK);
      AbandonCompilation();
    } else {
      ReportError(ERR_SEMICOLON_EXPECTED);
      // No statement takes an until: passing over it keeps the compilation moving.
      if (IsSymbolToken(TK_UNTIL)) GetToken();
    }
  }
}

// else part -> "else" statement; the then part jumps over it. Returns the address of
// that jump, which the end of the statement fixes up.
uint16_t CompileElse(uint16_t thenTest) {
  uint16_t overElse = EmitForwardJump(JMP);
  PatchJump(thenTest);
  GetToken();
  CompileStatement();
  return overElse;
}

// if -> "if" expression "then" statement ["else" statement]
void CompileIf() {
  GetToken();
  CompileExpression();
  FalseNote note = NoteCondition();
  uint16_t pending = EmitForwardJump(JPF);
  if (!IsSymbolToken(TK_THEN)) return SkipAfterError(ERR_THEN_EXPECTED);
  GetToken();
  CompileStatement();
  if (IsSymbolToken(TK_ELSE)) {
    note.constantFalse = false;
    pending = CompileElse(pending);
  }
  PatchJump(pending);
  if (GivesUp(note)) GiveUpFrom(static_cast<uint16_t>(pending - 1));  // back to the PUSHS
}

// while -> "while" expression "do" statement
void CompileWhile() {
  GetToken();
  MarkLabel();
  uint16_t top = LocationCounter;
  CompileExpression();
  FalseNote note = NoteCondition();
  uint16_t exitJump = EmitForwardJump(JPF);
  if (!IsSymbolToken(TK_DO)) return SkipAfterError(ERR_DO_EXPECTED);
  GetToken();
  CompileStatement();
  EmitJump(top);
  PatchJump(exitJump);
  if (GivesUp(note)) GiveUpFrom(top);
}

// repeat -> "repeat" statement {";" statement} "until" expression
void CompileRepeat() {
  MarkLabel();
  uint16_t top = LocationCounter;
  GetToken();
  CompileStatement();
  while (IsSymbolToken(';')) {
    GetToken();
    CompileStatement();
  }
  if (!IsSymbolToken(TK_UNTIL)) return SkipAfterError(ERR_UNTIL_EXPECTED);
  GetToken();
  CompileExpression();
  // Without a label the peephole stage may fold a constant condition into the jump.
  Emit(JPF, 0, top);
}

void EmitDrops(uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) Emit(DROP, 0, 0);
}

// return -> "return" [expression]; the value travels in ResultSlot.
void CompileReturn() {
  GetToken();
  EmitDrops(StackDepth);
  if (!EndsStatement() || IsSymbolToken(TK_EOF)) {
    CompileExpression();
    if (ExprType == TYPE_INT) EmitStoreWord(0, RESULT_INT_OFFSET);
    else Emit(STOR, 0, RESULT_REAL_OFFSET);
  }
  Emit(FramelessFlag ? RTS : RET, 0, 0);
}

// exit -> "exit"
void CompileExit() {
  GetToken();
  Emit(EXIT, 0, 0);
}

// assignment tail -> ":=" expression; whatever stands in place of ":=" is passed over.
void CompileAssignmentTail() {
  TakeTokenAsSymbol(TK_ASSIGN, ERR_ASSIGN_EXPECTED);
  CompileExpression();
}

void CompileIndex() {
  GetToken();
  CompileExpression();
  RequireInteger();
}

// element target -> name "(" expression {"," expression} ")"; the variable holds the
// array's address, every subscript but the last indexes an array of addresses.
void CompileElementTarget(uint8_t level, uint8_t offset, bool isInt) {
  EmitLoadWord(level, offset);
  CompileIndex();
  while (IsSymbolToken(',')) {
    Emit(isInt ? IDX : FIDXP, 0, 0);
    CompileIndex();
  }
  Emit(isInt ? IDXA : FIDXA, 0, 0);
  TakeSymbolOrKeepToken(')', ERR_CLOSE_PAREN_EXPECTED);
  CompileAssignmentTail();
  Emit(isInt ? STI : FSTI, 0, 0);
}

// word or real target -> name ["(" subscripts ")"] ":=" expression
void CompileWordAssignment(uint8_t level, uint8_t offset, bool isInt) {
  GetToken();
  if (IsSymbolToken('(')) {
    CompileElementTarget(level, offset, isInt);
  } else {
    NoteStatementStep(SS_NAME_ASSIGNED);
    CompileAssignmentTail();
    if (isInt) EmitStoreWord(level, offset);
    else Emit(STOR, level, offset);
  }
  if (ExprType != (isInt ? TYPE_INT : TYPE_REAL)) ReportError(ERR_MIXED_MODE);
}

// byte target -> name ["(" expression ")"] ":=" expression
void CompileAddrAssignment(uint8_t level, uint8_t offset) {
  GetToken();
  if (IsSymbolToken('(')) {
    CompileIndex();
    TakeSymbolOrKeepToken(')', ERR_CLOSE_PAREN_EXPECTED);
    CompileAssignmentTail();
    EmitStoreByteElement(level, offset);
  } else {
    NoteStatementStep(SS_NAME_ASSIGNED);
    CompileAssignmentTail();
    EmitStoreWord(level, offset);
  }
  if (ExprType != TYPE_INT) ReportError(ERR_MIXED_MODE);
}

// simple statement -> assignment | call
void CompileSimpleStatement() {
  if (TokenClass != TC_NAME) return SkipAfterError(ERR_ILLEGAL_START_OF_STATEMENT);
  LookupName();
  uint8_t level = FoundLevel;
  uint8_t offset = static_cast<uint8_t>(FoundValue);
  switch (FoundKind) {
    case SK_NONE: return SkipAfterError(ERR_UNDECLARED_NAME);
    case SK_INT_VAR: return CompileWordAssignment(level, offset, true);
    case SK_REAL_VAR: return CompileWordAssignment(level, offset, false);
    case SK_ADDR_VAR: return CompileAddrAssignment(level, offset);
    case SK_INT_CONST:
    case SK_REAL_CONST: return SkipAfterError(ERR_STATEMENT_STARTING_WITH_CONSTANT);
    default: return CompileCall();  // a result stays in ResultSlot, unused
  }
}

}  // namespace

// statement -> compound | case | quit | if | repeat | while | return | loop | for | exit
//              | assignment | call | empty
void CompileStatement() {
  NestGuard guard;
  if (EndsStatement()) return;
  if (TokenClass != TC_SYMBOL) return CompileSimpleStatement();
  switch (Token) {
    case TK_BEGIN: case '[': return CompileCompound();
    case TK_CASE: return CompileCase();
    case TK_QUIT: return CompileQuit();
    case TK_IF: return CompileIf();
    case TK_REPEAT: return CompileRepeat();
    case TK_WHILE: return CompileWhile();
    case TK_RETURN: return CompileReturn();
    case TK_LOOP: return CompileLoop();
    case TK_FOR: return CompileFor();
    case TK_EXIT: return CompileExit();
    default: return CompileSimpleStatement();
  }
}

void SetStatementObserver(StatementObserver observer) { Observer = observer; }

void NoteStatementStep(StatementStep step) {
  if (Observer != nullptr) Observer(step);
}

void ResetStatements() { Observer = nullptr; }
