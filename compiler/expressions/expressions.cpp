// Expressions: one routine per precedence level, loosest first. Every operator's
// instruction is emitted right after the code of its operands; the type of each
// operand is checked at the moment the operator or the operand is seen.
#include "compiler/expressions/expressions.h"

#include "compiler/codegen/emitter.h"
#include "compiler/driver/error_report.h"
#include "compiler/expressions/factors.h"
#include "compiler/lexer/scanner.h"
#include "runtime/memory.h"
#include "zrc/opcodes.h"

uint16_t ExprType = TYPE_INT;

namespace {

struct Operator {
  uint16_t token;
  uint8_t intOp;
  uint8_t realOp;
};

constexpr Operator SUM_OPERATORS[] = {{'+', ADD, FADD}, {'-', SUB, FSUB}};
constexpr Operator PRODUCT_OPERATORS[] = {{'*', MUL, FMUL}, {'/', DIV, FDIV}};
constexpr Operator RELATIONS[] = {{'=', EQ, FEQ},     {'#', NE, FNE},   {TK_GE, GE, FGE},
                                  {'>', GT, FGT},     {TK_LE, LE, FLE}, {'<', LT, FLT}};

// The current token's class is looked at once, then its code against the table's.
template <int N>
const Operator* MatchOperator(const Operator (&table)[N]) {
  if (TokenClass != TC_SYMBOL) return nullptr;
  const uint16_t token = Token;
  for (const Operator& op : table) {
    if (op.token == token) return &op;
  }
  return nullptr;
}

void EmitTyped(const Operator& op) {
  Emit(ExprType == TYPE_INT ? op.intOp : op.realOp, 0, 0);
}

void CompileDisjunction();
void CompileConjunction();
void CompileNegation();
void CompileRelation();
void CompileSum();
void CompileProduct();
void CompileShift();
void CompileSign();

// The right operand of a bit or shift operator: the left operand must be an integer
// when the operator is seen, the right one once it is compiled.
void CompileIntegerOperation(void (*operand)(), uint8_t op) {
  RequireInteger();
  GetToken();
  operand();
  RequireInteger();
  Emit(op, 0, 0);
  ExprType = TYPE_INT;
}

// A chain of + and - (or * and /): every further operand must have the type of the
// first; each instruction follows the operand just compiled.
template <int N>
void CompileChain(void (*operand)(), const Operator (&table)[N]) {
  operand();
  uint16_t firstType = ExprType;
  while (const Operator* op = MatchOperator(table)) {
    GetToken();
    operand();
    if (ExprType != firstType) ReportError(ERR_MIXED_MODE);
    EmitTyped(*op);
  }
}

// conditional -> "if" expression "then" expression "else" expression
// Laid out as: condition, JPF to the second value, first value, JMP to the end, second
// value.
void CompileConditional() {
  GetToken();
  CompileExpression();
  uint16_t falseJump = EmitForwardJump(JPF);
  TakeTokenAsSymbol(TK_THEN, ERR_THEN_EXPECTED);
  CompileExpression();
  uint16_t firstType = ExprType;
  if (!IsSymbolToken(TK_ELSE)) ReportError(ERR_ELSE_EXPECTED);
  uint16_t endJump = EmitForwardJump(JMP);
  PatchJump(falseJump);
  GetToken();
  CompileExpression();
  if (ExprType != firstType) ReportError(ERR_MIXED_MODE);
  PatchJump(endJump);
}

// disjunction -> conjunction {("!" | "|") conjunction}
void CompileDisjunction() {
  CompileConjunction();
  for (;;) {
    if (IsSymbolToken('!')) CompileIntegerOperation(CompileConjunction, OR);
    else if (IsSymbolToken('|')) CompileIntegerOperation(CompileConjunction, XOR);
    else return;
  }
}

// conjunction -> negation {"&" negation}
void CompileConjunction() {
  CompileNegation();
  while (IsSymbolToken('&')) CompileIntegerOperation(CompileNegation, AND);
}

// negation -> ("not" | "~") negation | relation
void CompileNegation() {
  if (!IsSymbolToken(TK_NOT) && !IsSymbolToken('~')) {
    CompileRelation();
    return;
  }
  NestGuard guard;
  GetToken();
  CompileNegation();
  RequireInteger();
  Emit(NOT, 0, 0);
  ExprType = TYPE_INT;
}

// relation -> sum [("=" | "#" | "<" | ">" | "<=" | ">=") sum]
void CompileRelation() {
  CompileSum();
  const Operator* op = MatchOperator(RELATIONS);
  if (op == nullptr) return;
  uint16_t leftType = ExprType;
  GetToken();
  CompileSum();
  if (ExprType != leftType) ReportError(ERR_MIXED_MODE);
  EmitTyped(*op);
  ExprType = TYPE_INT;
}

// sum -> product {("+" | "-") product}
void CompileSum() { CompileChain(CompileProduct, SUM_OPERATORS); }

// product -> shift {("*" | "/") shift}
void CompileProduct() { CompileChain(CompileShift, PRODUCT_OPERATORS); }

// shift -> sign [("<<" | ">>") sign]
void CompileShift() {
  CompileSign();
  if (IsSymbolToken(TK_SHL)) CompileIntegerOperation(CompileSign, SHL);
  else if (IsSymbolToken(TK_SHR)) CompileIntegerOperation(CompileSign, SHR);
}

// sign -> {"+"} ("-" sign | factor)
void CompileSign() {
  while (IsSymbolToken('+')) GetToken();
  if (!IsSymbolToken('-')) {
    CompileFactor();
    return;
  }
  NestGuard guard;
  GetToken();
  CompileSign();
  Emit(ExprType == TYPE_INT ? NEG : FNEG, 0, 0);
}

}  // namespace

void SetExprType(uint16_t type) { ExprType = type; }

void RequireInteger() {
  if (ExprType != TYPE_INT) ReportError(ERR_INTEGER_EXPECTED);
}

void ResetExpressions() { ExprType = TYPE_INT; }

// expression -> conditional | disjunction
void CompileExpression() {
  NestGuard guard;
  if (IsSymbolToken(TK_IF)) CompileConditional();
  else CompileDisjunction();
}
