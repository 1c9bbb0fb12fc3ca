// The instruction emitter: writes each instruction as ZRC text the moment it is asked
// for, after a peephole stage that looks back at the last two instructions, and picks
// the short or long encodings of constants, jumps and variable access.
#include "compiler/codegen/emitter.h"

#include "zrc/opcodes.h"
#include "compiler/codegen/zrc_writer.h"
#include "compiler/driver/compiler_main.h"
#include "compiler/lexer/literals.h"
#include "compiler/names/blocks.h"
#include "runtime/devices.h"

int16_t LastOp = -1;
int16_t PrevOp = -1;
uint16_t LastValue = 0;
uint16_t PrevValue = 0;

namespace {

constexpr int16_t PUSHS_MINUS_ONE = PUSHS;
constexpr int16_t PUSHS_ZERO = PUSHS + 1;
constexpr int16_t PUSHS_ONE = PUSHS + 2;

// Whether the last and the second-last instruction carried a relocatable operand: a
// PUSHW of a table address is no constant.
struct {
  bool last = false;
  bool prev = false;
} RelocOperand;

// ---- Writing one instruction ----

void WriteCodeByte(uint16_t b) {
  WriteHexByte(b);
  AdvanceLocation(1);
}

void WriteEntryMark(uint16_t value) {
  DevWriteChar(OutputDevice, '#');
  WriteHexWord(value);
  AdvanceLocation(2);
}

// The operand bytes after the opcode and level, in the fixed order of the form bits.
void WriteOperand(uint16_t value, uint8_t form) {
  if (form & FORM_RELOC) {
    WriteRelocWord(value);
  } else {
    if (form & FORM_LOW) WriteCodeByte(value & 0xFF);
    if (form & FORM_HIGH) WriteCodeByte(value >> 8);
  }
  if (form == FORM_REAL) {
    for (int i = 0; i < REAL_SIZE; ++i) WriteCodeByte(RealLit[i]);
  }
  if (form & FORM_ZERO3) {
    for (int i = 0; i < 3; ++i) WriteCodeByte(0);
  }
  if (form == FORM_ENTRY) WriteEntryMark(value);
}

void Remember(uint8_t op, uint16_t value, uint8_t form) {
  PrevOp = LastOp;
  LastOp = op;
  PrevValue = LastValue;
  LastValue = value;
  RelocOperand.prev = RelocOperand.last;
  RelocOperand.last = (form & FORM_RELOC) != 0 || form == FORM_ENTRY;
}

// ---- Constants as the peephole stage sees them ----

bool IsConstant(int16_t op, bool reloc) {
  return (op >= PUSHS && op < LODS) || op == PUSHB || (op == PUSHW && !reloc);
}

bool LastIsConstant() { return IsConstant(LastOp, RelocOperand.last); }

// The value the instruction pushes: PUSHS carries it in the opcode, PUSHB as one
// sign-extended byte.
uint16_t ConstantValue(int16_t op, uint16_t value) {
  if (op == PUSHB) return static_cast<uint16_t>(static_cast<int8_t>(value & 0xFF));
  if (op != PUSHW) return static_cast<uint16_t>(op - PUSHS_ZERO);
  return value;
}

uint16_t SizeOf(int16_t op) { return OpcodeDescription(static_cast<uint8_t>(op)).size; }

void RetractLast() { Retract(SizeOf(LastOp)); }

// ---- The peephole stage ----

bool IsTransfer(int16_t op) {
  return op == EXIT || op == RET || op == JMP || op == JMPB || op == RTS;
}

uint16_t Truth(bool b) { return b ? 0xFFFF : 0; }

uint16_t Shifted(uint16_t a, uint16_t b, bool left) {
  uint16_t count = b & 0xFF;
  if (count >= 16) return 0;
  return static_cast<uint16_t>(left ? a << count : a >> count);
}

// Sets r to A op B for the operators that fold; division never folds.
bool FoldedResult(uint8_t op, uint16_t a, uint16_t b, uint16_t& r) {
  int16_t sa = static_cast<int16_t>(a), sb = static_cast<int16_t>(b);
  switch (op) {
    case ADD: r = static_cast<uint16_t>(a + b); return true;
    case SUB: r = static_cast<uint16_t>(a - b); return true;
    case MUL: r = static_cast<uint16_t>(uint32_t{a} * uint32_t{b}); return true;
    case EQ: r = Truth(sa == sb); return true;
    case NE: r = Truth(sa != sb); return true;
    case GE: r = Truth(sa >= sb); return true;
    case GT: r = Truth(sa > sb); return true;
    case LE: r = Truth(sa <= sb); return true;
    case LT: r = Truth(sa < sb); return true;
    case OR: r = a | b; return true;
    case AND: r = a & b; return true;
    case XOR: r = a ^ b; return true;
    case SHL: r = Shifted(a, b, true); return true;
    case SHR: r = Shifted(a, b, false); return true;
    default: return false;
  }
}

bool FoldConstants(uint8_t op) {
  if (!LastIsConstant() || !IsConstant(PrevOp, RelocOperand.prev)) return false;
  uint16_t r = 0;
  uint16_t a = ConstantValue(PrevOp, PrevValue), b = ConstantValue(LastOp, LastValue);
  if (!FoldedResult(op, a, b, r)) return false;
  Retract(static_cast<uint16_t>(SizeOf(LastOp) + SizeOf(PrevOp)));
  EmitConstant(static_cast<int16_t>(r));
  return true;
}

bool IsNeutralAfterZero(uint8_t op) {
  return op == ADD || op == SUB || op == OR || op == XOR || op == IDXA || op == SHL ||
         op == SHR;
}

// Takes back the one-byte instruction before op when the rule applies; op then
// vanishes with it.
bool CancelLast(bool applies) {
  if (applies) Retract(1);
  return applies;
}

bool DropIdentity(uint8_t op) {
  if (LastOp == PUSHS_MINUS_ONE && op == XOR) {
    Retract(1);
    Emit(NOT, 0, 0, FORM_NONE);
    return true;
  }
  return CancelLast(LastOp == PUSHS_MINUS_ONE && op == AND) ||
         CancelLast(LastOp == PUSHS_ZERO && IsNeutralAfterZero(op));
}

// A conditional jump after a constant either always jumps or never does.
bool JumpOnConstant(uint16_t target) {
  if (!LastIsConstant()) return false;
  uint16_t condition = ConstantValue(LastOp, LastValue);
  RetractLast();
  if (condition == 0) EmitJump(target);
  return true;
}

// NEG and NOT cancel in pairs and fold into a constant before them.
bool FoldUnary(uint8_t op) {
  if (CancelLast(LastOp == op)) return true;
  if (!LastIsConstant()) return false;
  uint16_t b = ConstantValue(LastOp, LastValue);
  RetractLast();
  EmitConstant(static_cast<int16_t>(op == NEG ? 0 - b : ~b));
  return true;
}

// A call of a frameless procedure followed by its return becomes a jump to it.
bool ReturnAfterCall() {
  if (LastOp != JSR) return false;
  uint16_t target = LastValue;
  Retract(SizeOf(JSR));
  EmitJump(target);
  return true;
}

bool RewritePair(uint8_t op, uint16_t value) {
  switch (op) {
    case JPF: return JumpOnConstant(value);
    case MUL: return CancelLast(LastOp == PUSHS_ONE);
    case NEG: case NOT: return FoldUnary(op);
    case RTS: return ReturnAfterCall();
    case STOS: return CancelLast(LastOp == LODS + value);  // a variable assigned to itself
    default: return false;
  }
}

// True when the stage has finished the call itself.
bool Peephole(uint8_t op, uint16_t value) {
  if (IsTransfer(LastOp)) return true;  // unreachable until a label or a fix-up
  return FoldConstants(op) || DropIdentity(op) || RewritePair(op, value);
}

// ---- Variable access ----

// The short forms reach the current procedure's frame (even offsets, only when the
// procedure has a frame) and the global frame (odd offsets).
bool IsShortAccess(uint8_t level, uint8_t off) {
  bool currentFrame = level == CurrentLevel && off % 2 == 0 && !FramelessFlag;
  bool globalFrame = level == 0 && off % 2 == 1;
  return currentFrame || globalFrame;
}

void EmitAccess(bool isShort, uint8_t shortOp, uint8_t longOp, uint8_t level, uint8_t off) {
  if (isShort) Emit(shortOp, 0, off, FORM_BYTE);
  else Emit(longOp, level, off, FORM_LEVEL_BYTE);
}

}  // namespace

void Emit(uint8_t op, uint8_t level, uint16_t value, uint8_t form) {
  if (OptimizeFlag && Peephole(op, value)) return;
  if (LocationCounter != RecordEnd) StartRecord();
  WriteCodeByte(op);
  if (form & FORM_LEVEL) WriteCodeByte(level);
  WriteOperand(value, form);
  RecordEnd = LocationCounter;
  Remember(op, value, form);
}

void MarkLabel() {
  LastOp = -1;
  RelocOperand.last = false;
}

// The bytes stay in the file; the next record starts at the lower address and the
// loader writes over them.
void Retract(uint16_t n) {
  LocationCounter = static_cast<uint16_t>(LocationCounter - n);
  MarkLabel();
}

void EmitConstant(int16_t n) {
  uint16_t value = static_cast<uint16_t>(n);
  if (n >= -1 && n <= 62) Emit(static_cast<uint8_t>(PUSHS_ZERO + n), 0, value, FORM_NONE);
  else if (n >= -127 && n <= 127) Emit(PUSHB, 0, value, FORM_BYTE);
  else Emit(PUSHW, 0, value, FORM_WORD);
}

void EmitJump(uint16_t target) {
  int32_t back = int32_t{LocationCounter} - target;
  if (target != 0 && back >= 0 && back <= 255) {
    Emit(JMPB, 0, static_cast<uint16_t>(back), FORM_BYTE);
  } else {
    Emit(JMP, 0, target, FORM_ADDRESS);
  }
}

void EmitLoadWord(uint8_t level, uint8_t off) {
  // LODS holds the offset in the opcode, so it reaches offsets 0 to 0x7F only.
  if (IsShortAccess(level, off) && off <= 0x7F) {
    Emit(static_cast<uint8_t>(LODS + off), 0, 0, FORM_NONE);
  } else {
    Emit(LOD, level, off, FORM_LEVEL_BYTE);
  }
}

void EmitStoreWord(uint8_t level, uint8_t off) {
  EmitAccess(IsShortAccess(level, off), STOS, STO, level, off);
}

void EmitLoadByteElement(uint8_t level, uint8_t off) {
  EmitAccess(IsShortAccess(level, off), LDXBS, LDXB, level, off);
}

void EmitStoreByteElement(uint8_t level, uint8_t off) {
  EmitAccess(IsShortAccess(level, off), STXBS, STXB, level, off);
}

void ResetEmitter() {
  LastOp = -1;
  PrevOp = -1;
  LastValue = 0;
  PrevValue = 0;
  RelocOperand.last = false;
  RelocOperand.prev = false;
}
