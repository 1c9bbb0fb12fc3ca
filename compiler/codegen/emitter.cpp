// The instruction emitter: writes each instruction as ZRC text the moment it is asked
// for, after a peephole stage that looks back at the last two instructions, and picks
// the short or long encodings of constants, jumps and variable access.
#include "compiler/codegen/emitter.h"

#include <array>

#include "compiler/codegen/zrc_writer.h"
#include "compiler/driver/device_record.h"
#include "compiler/lexer/literals.h"
#include "compiler/names/symbol_table.h"
#include "zrc/opcodes.h"

bool FramelessFlag = false;

namespace {

// An instruction as the peephole stage looks back at it: its opcode (-1 when forgotten
// at a label), its operand, and whether that is relocatable (a PUSHW of a table
// address is no constant).
struct Written {
  int16_t op = -1;
  uint16_t value = 0;
  bool reloc = false;
};

// The look-back: the last and the second-last instruction written.
struct LookBack {
  Written last;
  Written prev;
};
LookBack Look;
RetractObserver RetractWatcher = nullptr;

constexpr int16_t PUSHS_MINUS_ONE = PushsOpcode(-1);
constexpr int16_t PUSHS_ZERO = PushsOpcode(0);
constexpr int16_t PUSHS_ONE = PushsOpcode(1);

// ---- Writing one instruction ----

// The operand bytes after the opcode and level, in the fixed order of the form bits.
void WriteOperand(uint16_t value, uint8_t form) {
  if (form & FORM_RELOC) {
    WriteRelocWord(value);
  } else {
    if (form & FORM_LOW) WriteDataByte(static_cast<uint8_t>(value & 0xFF));
    if (form & FORM_HIGH) WriteDataByte(static_cast<uint8_t>(value >> 8));
  }
  if (form == FORM_REAL) {
    for (int i = 0; i < REAL_BYTES; ++i) WriteDataByte(RealLit[i]);
  }
  if (form & FORM_ZERO3) {
    for (int i = 0; i < 3; ++i) WriteDataByte(0);
  }
  if (form == FORM_ENTRY) WriteEntryWord(value);
}

void Remember(uint8_t op, uint16_t value, uint8_t form) {
  Look.prev = Look.last;
  Look.last = {op, value, (form & FORM_RELOC) != 0 || form == FORM_ENTRY};
}

// ---- Constants as the peephole stage sees them ----

bool IsConstant(int16_t op, bool reloc) {
  return (op >= PUSHS && op < LODS) || op == PUSHB || (op == PUSHW && !reloc);
}

bool LastIsConstant() { return IsConstant(Look.last.op, Look.last.reloc); }

// The value the instruction pushes: PUSHS carries it in the opcode, PUSHB as one
// sign-extended byte.
uint16_t ConstantValue(int16_t op, uint16_t value) {
  if (op == PUSHB) return static_cast<uint16_t>(static_cast<int8_t>(value & 0xFF));
  if (op != PUSHW) return static_cast<uint16_t>(PushsValue(static_cast<uint8_t>(op)));
  return value;
}

uint16_t SizeOf(int16_t op) { return OpcodeDescription(static_cast<uint8_t>(op)).size; }

void RetractLast() { Retract(SizeOf(Look.last.op)); }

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
  if (!LastIsConstant() || !IsConstant(Look.prev.op, Look.prev.reloc)) return false;
  uint16_t r = 0;
  uint16_t a = ConstantValue(Look.prev.op, Look.prev.value);
  uint16_t b = ConstantValue(Look.last.op, Look.last.value);
  if (!FoldedResult(op, a, b, r)) return false;
  Retract(static_cast<uint16_t>(SizeOf(Look.last.op) + SizeOf(Look.prev.op)));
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
  if (Look.last.op == PUSHS_MINUS_ONE && op == XOR) {
    Retract(1);
    Emit(NOT, 0, 0);
    return true;
  }
  return CancelLast(Look.last.op == PUSHS_MINUS_ONE && op == AND) ||
         CancelLast(Look.last.op == PUSHS_ZERO && IsNeutralAfterZero(op));
}

// A conditional jump after a constant either always jumps or never does.
bool JumpOnConstant(uint16_t target) {
  if (!LastIsConstant()) return false;
  uint16_t condition = ConstantValue(Look.last.op, Look.last.value);
  RetractLast();
  if (condition == 0) EmitJump(target);
  return true;
}

// NEG and NOT cancel in pairs and fold into a constant before them.
bool FoldUnary(uint8_t op) {
  if (CancelLast(Look.last.op == op)) return true;
  if (!LastIsConstant()) return false;
  uint16_t b = ConstantValue(Look.last.op, Look.last.value);
  RetractLast();
  EmitConstant(static_cast<int16_t>(op == NEG ? 0 - b : ~b));
  return true;
}

// A call of a frameless procedure followed by its return becomes a jump to it.
bool ReturnAfterCall() {
  if (Look.last.op != JSR) return false;
  uint16_t target = Look.last.value;
  Retract(SizeOf(JSR));
  EmitJump(target);
  return true;
}

bool RewritePair(uint8_t op, uint16_t value) {
  switch (op) {
    case JPF: return JumpOnConstant(value);
    case MUL: return CancelLast(Look.last.op == PUSHS_ONE);
    case NEG: case NOT: return FoldUnary(op);
    case RTS: return ReturnAfterCall();
    case STOS: return CancelLast(Look.last.op == LODS + value);  // a variable assigned to itself
    default: return false;
  }
}

// The opcodes that some rule above may take; every other one is written as it comes.
constexpr auto REWRITABLE = [] {
  std::array<bool, 256> rewritable{};
  for (int op : {ADD, SUB, MUL, EQ, NE, GE, GT, LE, LT, OR, AND, XOR, SHL, SHR,  // folded
                 IDXA,                                                        // after 0
                 JPF, NEG, NOT, RTS, STOS})                                   // pairs
    rewritable[static_cast<size_t>(op)] = true;
  return rewritable;
}();

// True when the stage has finished the call itself.
bool Peephole(uint8_t op, uint16_t value) {
  if (IsTransfer(Look.last.op)) return true;  // unreachable until a label or a fix-up
  if (!REWRITABLE[op]) return false;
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
  if (isShort) Emit(shortOp, 0, off);
  else Emit(longOp, level, off);
}

}  // namespace

void Emit(uint8_t op, uint8_t level, uint16_t value, uint8_t form) {
  if (OptimizeFlag && Peephole(op, value)) return;
  ContinueRecord();
  WriteDataByte(op);
  if (form != FORM_NONE) {  // most instructions are the opcode alone
    if (form & FORM_LEVEL) WriteDataByte(level);
    WriteOperand(value, form);
  }
  SetRecordEnd();
  Remember(op, value, form);
}

void MarkLabel() {
  Look.last.op = -1;
  Look.last.reloc = false;
}

// What was taken back is no instruction to look back at.
void Retract(uint16_t n) {
  uint16_t from = LocationCounter;
  RetractLocation(n);
  MarkLabel();
  if (RetractWatcher != nullptr) RetractWatcher(LocationCounter, from);
}

void SetRetractObserver(RetractObserver observer) { RetractWatcher = observer; }

void EmitConstant(int16_t n) {
  uint16_t value = static_cast<uint16_t>(n);
  if (n >= -1 && n <= 62) Emit(PushsOpcode(n), 0, value);
  else if (n >= -127 && n <= 127) Emit(PUSHB, 0, value);
  else Emit(PUSHW, 0, value);
}

void EmitJump(uint16_t target) {
  int32_t back = int32_t{LocationCounter} - target;
  if (target != 0 && back >= 0 && back <= 255) {
    Emit(JMPB, 0, static_cast<uint16_t>(back));
  } else {
    Emit(JMP, 0, target);
  }
}

// MarkLabel keeps the jump whole at its recorded address for the fix-up: no look-back
// rewrites it (a JPF after a constant would otherwise vanish or become a JMP).
uint16_t EmitForwardJump(uint8_t op) {
  MarkLabel();
  uint16_t at = LocationCounter;
  Emit(op, 0, 0);
  return at;
}

// A fix-up is a label: the code after it may be reached from the jump, so nothing
// before it may be merged with what follows.
void PatchJump(uint16_t at) {
  WriteFixUp(at);
  MarkLabel();
}

bool LastPushesZero() { return Look.last.op == PUSHS_ZERO; }

void SetFrameless(bool frameless) { FramelessFlag = frameless; }

void EmitLoadWord(uint8_t level, uint8_t off) {
  // LODS holds the offset in the opcode, so it reaches offsets 0 to 0x7F only.
  if (IsShortAccess(level, off) && off <= 0x7F) {
    Emit(static_cast<uint8_t>(LODS + off), 0, 0);
  } else {
    Emit(LOD, level, off);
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
  Look = LookBack{};
  FramelessFlag = false;
  RetractWatcher = nullptr;
}
