// Operands: literals, named constants, variables with their subscripts, addresses,
// parenthesised expressions, string and table literals laid into the code behind a
// jump, and calls of every kind of routine with their argument lists.
#include "compiler/expressions/factors.h"

#include <algorithm>

#include "compiler/codegen/emitter.h"
#include "compiler/driver/error_report.h"
#include "compiler/expressions/constants.h"
#include "compiler/expressions/expressions.h"
#include "compiler/lexer/literals.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/symbol_table.h"
#include "zrc/opcodes.h"

namespace {

ProcedureCallObserver CallObserver = nullptr;

// The low five bits of the CALL byte carry argument sizes below this; larger sizes
// travel in ARGS, whose single byte holds less than ARGS_LIMIT.
constexpr uint32_t CALL_BYTE_ARGS_LIMIT = 32;
constexpr uint32_t ARGS_LIMIT = 256;

void PushRealConstant(uint16_t slot) {
  if (slot < REAL_CONST_CAPACITY) SetRealLit(RealConstTable[slot]);
  Emit(PUSHR, 0, 0);
}

// subscripts -> ["(" expression {"," expression} ")"]
void CompileSubscripts(uint8_t indexOp) {
  if (!IsSymbolToken('(')) return;
  do {
    GetToken();
    CompileExpression();
    RequireInteger();
    Emit(indexOp, 0, 0);
  } while (IsSymbolToken(','));
  TakeSymbolOrKeepToken(')', ERR_CLOSE_PAREN_EXPECTED);
}

// byte element -> name ["(" expression ")"]; the subscript's code precedes the load.
void CompileByteVariable(uint8_t level, uint8_t offset) {
  GetToken();
  if (!IsSymbolToken('(')) {
    EmitLoadWord(level, offset);
    return;
  }
  GetToken();
  CompileExpression();
  RequireInteger();
  TakeSymbolOrKeepToken(')', ERR_CLOSE_PAREN_EXPECTED);
  EmitLoadByteElement(level, offset);
}

// Procedures and functions compiled by this system return their value in ResultSlot;
// built-in and fixed-address routines leave it on the stack themselves.
void FetchResult(uint8_t kind) {
  if (kind > SK_REAL_FRAMELESS_PROC) return;
  if (kind & 1) EmitLoadWord(0, RESULT_INT_OFFSET);
  else Emit(LODR, 0, RESULT_REAL_OFFSET);
}

// named factor -> variable [subscripts] | constant | call; odd kinds are integers, so
// an undeclared name counts as a real.
void CompileNamedFactor() {
  LookupName();
  uint8_t kind = FoundKind, level = FoundLevel;
  uint16_t value = FoundValue;
  uint8_t offset = static_cast<uint8_t>(value);
  switch (kind) {
    case SK_INT_VAR:
      EmitLoadWord(level, offset);
      GetToken();
      CompileSubscripts(IDX);
      break;
    case SK_REAL_VAR:
      Emit(LODR, level, offset);
      GetToken();
      CompileSubscripts(FIDX);
      break;
    case SK_ADDR_VAR: CompileByteVariable(level, offset); break;
    case SK_INT_CONST: EmitConstant(static_cast<int16_t>(value)); GetToken(); break;
    case SK_REAL_CONST: PushRealConstant(value); GetToken(); break;
    case SK_PROC: case SK_REAL_PROC: case SK_FWD_PROC: case SK_REAL_FWD_PROC:
    case SK_FRAMELESS_PROC: case SK_REAL_FRAMELESS_PROC: case SK_INTRINSIC:
    case SK_REAL_INTRINSIC: case SK_EXTERNAL: case SK_REAL_EXTERNAL:
      CompileCall();
      FetchResult(kind);
      break;
    default: ReportError(ERR_UNDECLARED_NAME); break;  // the name stays current for the caller
  }
  SetExprType((kind & 1) ? TYPE_INT : TYPE_REAL);
}

// "(" expression ")"
void CompileParenthesised() {
  GetToken();
  CompileExpression();
  TakeTokenAsSymbol(')', ERR_CLOSE_PAREN_EXPECTED);
}

// address -> "addr" name; subscripts are not taken.
void CompileAddressFactor() {
  GetToken();
  if (TokenClass != TC_NAME) ReportError(ERR_NAME_EXPECTED);
  LookupName();  // the name buffer as the scanner last left it
  switch (FoundKind) {
    case SK_INT_VAR: case SK_ADDR_VAR: case SK_REAL_VAR:
      Emit(ADDR, FoundLevel, FoundValue);
      break;
    case SK_NONE: ReportError(ERR_UNDECLARED_NAME); break;
    default: ReportError(ERR_VARIABLE_EXPECTED); break;
  }
  SetExprType(TYPE_INT);
  GetToken();
}

// A JSR over the text pushes the address of the byte after it: the text itself.
void CompileStringFactor(uint16_t (*compileBody)()) {
  uint16_t jumpAt = EmitForwardJump(JSR);
  compileBody();
  PatchJump(jumpAt);
  GetToken();
}

// A jump over the data, then the push of its address: an integer table's as a word, a
// real table's as a 5-byte value.
void CompileTableFactor() {
  uint16_t jumpAt = EmitForwardJump(JMP);
  uint16_t table = CompileTable();
  PatchJump(jumpAt);
  if (ExprType == TYPE_INT) Emit(PUSHW, 0, table, FORM_ADDRESS);
  else Emit(PUSHR, 0, table, FORM_ADDRESS_ZERO3);
  GetToken();
}

// arguments -> ["(" expression {"," expression} ")"]; the result is their size in
// bytes, 2 for each integer and 5 for each real (held at 65535 at most).
uint32_t CompileArguments() {
  if (!IsSymbolToken('(')) return 0;
  uint32_t bytes = 0;
  do {
    GetToken();
    CompileExpression();
    bytes = std::min<uint32_t>(bytes + (ExprType == TYPE_INT ? 2 : 5), 0xFFFF);
  } while (IsSymbolToken(','));
  TakeSymbolOrKeepToken(')', ERR_CLOSE_PAREN_EXPECTED);
  return bytes;
}

// The CALL byte: half the callee body's level in the top three bits, the argument size
// in the low five when it fits, else ARGS first (the byte wraps for a name at level 14,
// whose body level is already an error).
void EmitFramedCall(uint8_t level, uint16_t address, uint32_t argBytes) {
  uint8_t callByte = static_cast<uint8_t>(16 * (level + 2));
  if (argBytes >= ARGS_LIMIT) {
    ReportError(ERR_TOO_MANY_VARIABLES);
  } else if (argBytes >= CALL_BYTE_ARGS_LIMIT) {
    Emit(ARGS, 0, static_cast<uint16_t>(argBytes));
  } else {
    callByte = static_cast<uint8_t>(callByte + argBytes);
  }
  Emit(CALL, callByte, address);
}

}  // namespace

// factor -> integer | real | name ... | "(" expression ")" | string | packed string
//           | table | "addr" name
void CompileFactor() {
  if (TokenClass == TC_INT) {
    EmitConstant(static_cast<int16_t>(TokenValue));
    GetToken();
    SetExprType(TYPE_INT);
    return;
  }
  if (TokenClass == TC_REAL) {
    Emit(PUSHR, 0, 0);
    GetToken();
    SetExprType(TYPE_REAL);
    return;
  }
  if (TokenClass == TC_NAME) {
    CompileNamedFactor();
    return;
  }
  switch (Token) {
    case '(': CompileParenthesised(); return;
    case '"': CompileStringFactor(CompileString); return;
    case '\'': CompileStringFactor(CompilePackedString); return;
    case '[': CompileTableFactor(); return;
    case TK_ADDR: CompileAddressFactor(); return;
    default: ReportError(ERR_ILLEGAL_FACTOR); GetToken(); return;
  }
}

// call -> name [arguments]
void CompileCall() {
  uint8_t kind = FoundKind, level = FoundLevel;
  uint16_t value = FoundValue, index = FoundIndex;
  GetToken();
  uint32_t argBytes = CompileArguments();
  switch (kind) {
    case SK_PROC: case SK_REAL_PROC:
      EmitFramedCall(level, value, argBytes);
      if (CallObserver != nullptr) CallObserver(index);
      break;
    case SK_FWD_PROC: case SK_REAL_FWD_PROC: EmitFramedCall(level, value, argBytes); break;
    case SK_INTRINSIC: case SK_REAL_INTRINSIC: Emit(INTR, 0, value); break;
    case SK_FRAMELESS_PROC: case SK_REAL_FRAMELESS_PROC:
      if (argBytes > 0) ReportError(ERR_NO_ARGUMENTS_DECLARED);
      Emit(JSR, 0, value);
      break;
    case SK_EXTERNAL: case SK_REAL_EXTERNAL: Emit(CALLX, 0, value); break;
    default: break;  // not a routine: nothing to call
  }
}

void SetProcedureCallObserver(ProcedureCallObserver observer) { CallObserver = observer; }

void ResetFactors() { CallObserver = nullptr; }
