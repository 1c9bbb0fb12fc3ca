// Declarations: variables with their frame offsets, built-in and fixed-address
// routines, named constants with the real-constant table, and the 3-byte jump stubs of
// forward and entry procedures. Every name is entered at CurrentLevel.
#include "compiler/names/declarations.h"

#include "compiler/codegen/emitter.h"
#include "compiler/codegen/zrc_writer.h"
#include "compiler/driver/error_report.h"
#include "compiler/expressions/constants.h"
#include "compiler/expressions/expressions.h"
#include "compiler/lexer/literals.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/symbol_table.h"
#include "zrc/opcodes.h"

namespace {

constexpr uint16_t INT_VAR_SIZE = 2;
constexpr uint16_t REAL_VAR_SIZE = 5;
constexpr uint16_t MAX_INTRINSIC = 127;

// Enters the held name of the item being declared; the current token, which may be the
// next item's name, keeps its own.
uint16_t EnterHeldName(const HeldName& held, uint8_t kind, uint16_t value) {
  HeldName current = HoldName();
  MakeNameCurrent(held);
  uint16_t entry = EnterName(kind, static_cast<uint8_t>(CurrentLevel), value);
  MakeNameCurrent(current);
  return entry;
}

bool AtName() { return TokenClass == TC_NAME; }

void ExpectNameFirst() {
  if (!AtName()) ReportError(ERR_NAME_EXPECTED);
}

void SkipOptionalComma() {
  if (IsSymbolToken(',')) GetToken();
}

void EndDeclaration() { TakeSymbolOrKeepToken(';', ERR_SEMICOLON_EXPECTED); }

// After code, ext and the stub keywords: "real" selects the real kind, "int" is allowed.
uint8_t ReadResultKind(uint8_t intKind, uint8_t realKind) {
  GetToken();
  if (IsSymbolToken(TK_REAL)) {
    GetToken();
    return realKind;
  }
  if (IsSymbolToken(TK_INT)) GetToken();
  return intKind;
}

// routine item -> name "=" constant; the constant is an integer. A real is reported,
// and the number it leaves in TokenValue is still checked.
void DeclareRoutineItem(uint8_t kind, bool numbered) {
  HeldName held = HoldName();
  GetToken();
  TakeTokenAsSymbol('=', ERR_EQUALS_EXPECTED);
  ReadConstant();
  if (ExprType != TYPE_INT) ReportError(ERR_INTEGER_EXPECTED);
  // Above the largest number, or below 0 (read as unsigned).
  if (numbered && TokenValue > MAX_INTRINSIC) ReportError(ERR_CODE_NUMBER_OUT_OF_RANGE);
  EnterHeldName(held, kind, TokenValue);
}

// code, ext -> keyword ["int" | "real"] item {[","] item} ";"
void DeclareRoutines(uint8_t intKind, uint8_t realKind, bool numbered) {
  uint8_t kind = ReadResultKind(intKind, realKind);
  ExpectNameFirst();
  while (AtName()) {
    DeclareRoutineItem(kind, numbered);
    GetToken();
    SkipOptionalComma();
  }
  EndDeclaration();
}

// The real is kept in the real-constant table; the entry's value is its slot.
void MakeRealConstant(uint16_t entry) {
  uint16_t slot = EnterRealConstant(RealLit);
  SetSymbolKind(entry, SK_REAL_CONST);
  SetSymbolValue(entry, slot);
}

// define item -> name ["=" constant]; without a value the name takes the counter.
void DeclareDefineItem(uint16_t& counter) {
  HeldName held = HoldName();
  GetToken();
  if (!IsSymbolToken('=')) {
    EnterHeldName(held, SK_INT_CONST, counter++);
    return;
  }
  uint16_t entry = EnterHeldName(held, SK_INT_CONST, RealConstCount);
  GetToken();
  ReadConstant();
  if (ExprType == TYPE_INT) SetSymbolValue(entry, TokenValue);
  else MakeRealConstant(entry);
  GetToken();
}

}  // namespace

// variables -> ("int" | "addr" | "char" | "real") name {[","] name} ";"
void DeclareVariables(uint8_t kind, uint16_t& frameSize) {
  GetToken();
  ExpectNameFirst();
  while (AtName()) {
    EnterName(kind, static_cast<uint8_t>(CurrentLevel), frameSize);
    frameSize = static_cast<uint16_t>(frameSize + (kind == SK_REAL_VAR ? REAL_VAR_SIZE : INT_VAR_SIZE));
    GetToken();
    SkipOptionalComma();
  }
  EndDeclaration();
}

void DeclareCode() { DeclareRoutines(SK_INTRINSIC, SK_REAL_INTRINSIC, true); }

void DeclareExt() { DeclareRoutines(SK_EXTERNAL, SK_REAL_EXTERNAL, false); }

// define -> "define" item {"," item} ";"; the counter starts at 0 in every define.
void DeclareDefine() {
  GetToken();
  uint16_t counter = 0;
  ExpectNameFirst();
  while (AtName()) {
    DeclareDefineItem(counter);
    if (IsSymbolToken(',')) GetToken();
    else if (!IsSymbolToken(';')) ReportError(ERR_COMMA_EXPECTED);
  }
  EndDeclaration();
}

// stubs -> keyword ["int" | "real"] name {[","] name} ";"; each stub is a JMP to its
// own address until the procedure's body fixes it up.
void DeclareStubs(uint8_t stubForm, uint16_t& pendingCount) {
  uint8_t kind = ReadResultKind(SK_FWD_PROC, SK_REAL_FWD_PROC);
  ExpectNameFirst();
  while (AtName()) {
    EnterName(kind, static_cast<uint8_t>(CurrentLevel), LocationCounter);
    GetToken();
    MarkLabel();
    Emit(JMP, 0, LocationCounter, stubForm);
    ++pendingCount;
    SkipOptionalComma();
  }
  EndDeclaration();
}
