// The interpreter loop of the ZRC machine and the state it works on. Every instruction
// takes its operands from the evaluation stack first, then works out the addresses it
// needs (levels), then reads and writes memory, then pushes its result: the first check
// that fails in this order is the error reported.
#include "zrcrun/machine.h"

#include <algorithm>
#include <cstring>

#include "zrc/opcodes.h"
#include "zrc/real_format.h"
#include "zrcrun/services.h"
#include "zrcrun/trace.h"

MachineState Machine;

namespace {

constexpr uint8_t END_BY_EXIT = 0xF0;  // instruction results beyond the error numbers
constexpr uint8_t END_BY_RET = 0xF1;

MachineState& M = Machine;
// The sizes of the opcode table, by opcode. The loop reads each operand where the
// format puts it rather than through DecodeInstruction, whose general decoding of every
// field at every step costs about a third of the loop's speed.
uint8_t InstructionSize[256];
uint16_t FailedRoutine;  // the routine of an unbound INTR or CALLX

constexpr const char* ERROR_NAMES[] = {
    "",
    "STEP LIMIT",
    "STACK OVERFLOW",
    "CALL DEPTH",
    "FRAME OVERFLOW",
    "STACK UNDERFLOW",
    "DIVISION BY ZERO",
    "REAL OVERFLOW",
    "ADDRESS OUT OF RANGE",
    "EXECUTION OUTSIDE PROGRAM",
    "BAD LEVEL",
    "UNBOUND INTR",
    "UNBOUND CALLX",
    "SERVICE ERROR",
};

uint16_t WordAt(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t Signed(uint16_t v) { return static_cast<int16_t>(v); }
uint16_t Wrap(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }

// ---- the evaluation stack: bytes, a word low byte first, a real in memory order

uint32_t Available() { return M.depth - M.evalBase; }

uint8_t Need(uint32_t n) { return Available() < n ? RUN_STACK_UNDERFLOW : RUN_OK; }

uint16_t TopWord() { return WordAt(M.stack + M.depth - 2); }

void SetTopWord(uint16_t v) {
  M.stack[M.depth - 2] = static_cast<uint8_t>(v);
  M.stack[M.depth - 1] = static_cast<uint8_t>(v >> 8);
}

uint8_t Push(uint16_t v) {
  if (M.depth > STACK_CAPACITY - 2) return RUN_STACK_OVERFLOW;
  M.depth += 2;
  SetTopWord(v);
  return RUN_OK;
}

uint8_t Pop(uint16_t& v) {
  if (Available() < 2) return RUN_STACK_UNDERFLOW;
  v = TopWord();
  M.depth -= 2;
  return RUN_OK;
}

// ---- addresses and memory

// V(l,o): the display entry of level l plus the offset.
uint8_t Variable(uint8_t level, uint8_t offset, uint32_t& address) {
  if ((level & 1) != 0 || level > MAX_LEVEL) return RUN_BAD_LEVEL;
  int32_t frame = M.display[level / 2];
  if (frame == UNSET) return RUN_BAD_LEVEL;
  address = Wrap(static_cast<uint32_t>(frame) + offset);
  return RUN_OK;
}

// S(o): an even offset in the current frame, an odd one in the global frame.
uint32_t Short(uint8_t offset) { return Wrap(((offset & 1) != 0 ? M.data : M.fp) + offset); }

uint8_t ReadWord(uint32_t a, uint16_t& v) {
  if (!MachineMapped(a, 2)) return RUN_ADDRESS_OUT_OF_RANGE;
  v = WordAt(M.memory + a);
  return RUN_OK;
}

uint8_t WriteWord(uint32_t a, uint16_t v) {
  if (!MachineMapped(a, 2)) return RUN_ADDRESS_OUT_OF_RANGE;
  M.memory[a] = static_cast<uint8_t>(v);
  M.memory[a + 1] = static_cast<uint8_t>(v >> 8);
  return RUN_OK;
}

uint8_t LoadWord(uint32_t a) {
  uint16_t v = 0;
  if (uint8_t e = ReadWord(a, v)) return e;
  return Push(v);
}

uint8_t StoreWord(uint32_t a, uint16_t v) { return WriteWord(a, v); }

// ---- instruction groups

uint8_t LoadVariable(const uint8_t* operand) {
  uint32_t a = 0;
  if (uint8_t e = Variable(operand[0], operand[1], a)) return e;
  return LoadWord(a);
}

uint8_t StoreVariable(const uint8_t* operand) {
  uint16_t v = 0;
  uint32_t a = 0;
  if (uint8_t e = Pop(v)) return e;
  if (uint8_t e = Variable(operand[0], operand[1], a)) return e;
  return StoreWord(a, v);
}

// ... i -> ... x: the byte at (word at pointer) + i, zero-extended.
uint8_t LoadByteElement(uint32_t pointer) {
  uint16_t p = 0;
  if (uint8_t e = ReadWord(pointer, p)) return e;
  uint32_t a = Wrap(p + TopWord());
  if (!MachineMapped(a, 1)) return RUN_ADDRESS_OUT_OF_RANGE;
  SetTopWord(M.memory[a]);
  return RUN_OK;
}

// ... i v -> ...: the byte at (word at pointer) + i := low byte of v.
uint8_t StoreByteElement(uint32_t pointer, uint16_t i, uint16_t v) {
  uint16_t p = 0;
  if (uint8_t e = ReadWord(pointer, p)) return e;
  uint32_t a = Wrap(p + i);
  if (!MachineMapped(a, 1)) return RUN_ADDRESS_OUT_OF_RANGE;
  M.memory[a] = static_cast<uint8_t>(v);
  return RUN_OK;
}

uint8_t LongByteElement(const uint8_t* operand, bool store) {
  uint16_t i = 0, v = 0;
  uint32_t pointer = 0;
  if (store) {
    if (uint8_t e = Pop(v)) return e;
    if (uint8_t e = Pop(i)) return e;
  } else if (uint8_t e = Need(2)) {
    return e;
  }
  if (uint8_t e = Variable(operand[0], operand[1], pointer)) return e;
  return store ? StoreByteElement(pointer, i, v) : LoadByteElement(pointer);
}

uint8_t ShortByteElement(uint8_t offset, bool store) {
  uint16_t i = 0, v = 0;
  if (!store) {
    if (uint8_t e = Need(2)) return e;
    return LoadByteElement(Short(offset));
  }
  if (uint8_t e = Pop(v)) return e;
  if (uint8_t e = Pop(i)) return e;
  return StoreByteElement(Short(offset), i, v);
}

// a b -> r for the integer operators; DIV is the one that can fail.
uint16_t Combine(uint8_t op, uint16_t a, uint16_t b) {
  switch (op) {
    case ADD: return Wrap(a + b);
    case SUB: return Wrap(a - b);
    case MUL: return Wrap(static_cast<uint32_t>(Signed(a) * Signed(b)));
    case DIV: return Wrap(static_cast<uint32_t>(Signed(a) / Signed(b)));
    case EQ: return a == b ? 0xFFFF : 0;
    case NE: return a != b ? 0xFFFF : 0;
    case GE: return Signed(a) >= Signed(b) ? 0xFFFF : 0;
    case GT: return Signed(a) > Signed(b) ? 0xFFFF : 0;
    case LE: return Signed(a) <= Signed(b) ? 0xFFFF : 0;
    case LT: return Signed(a) < Signed(b) ? 0xFFFF : 0;
    case OR: return static_cast<uint16_t>(a | b);
    case AND: return static_cast<uint16_t>(a & b);
    case XOR: return static_cast<uint16_t>(a ^ b);
    case IDXA: return Wrap(a + 2u * b);
    case FIDXA: return Wrap(a + 5u * b);
    case SHL: return (b & 0xFF) >= 16 ? uint16_t{0} : Wrap(uint32_t{a} << (b & 0xFF));
    default: return (b & 0xFF) >= 16 ? uint16_t{0} : static_cast<uint16_t>(a >> (b & 0xFF));  // SHR
  }
}

uint8_t Binary(uint8_t op) {
  if (uint8_t e = Need(4)) return e;
  uint16_t b = TopWord();
  M.depth -= 2;
  if (op == DIV && b == 0) return RUN_DIVISION_BY_ZERO;
  SetTopWord(Combine(op, TopWord(), b));
  return RUN_OK;
}

// ... a i -> ... x: the word at a + scale * i.
uint8_t Subscript(uint32_t scale) {
  if (uint8_t e = Need(4)) return e;
  uint16_t i = TopWord();
  M.depth -= 2;
  uint16_t x = 0;
  if (uint8_t e = ReadWord(Wrap(TopWord() + scale * i), x)) return e;
  SetTopWord(x);
  return RUN_OK;
}

// ... p v -> ...: the word at p := v.
uint8_t StoreIndirect() {
  uint16_t v = 0, p = 0;
  if (uint8_t e = Pop(v)) return e;
  if (uint8_t e = Pop(p)) return e;
  return WriteWord(p, v);
}

// ---- reals

uint8_t PushReal(const uint8_t* r) {
  if (M.depth > STACK_CAPACITY - REAL_BYTES) return RUN_STACK_OVERFLOW;
  std::memcpy(M.stack + M.depth, r, REAL_BYTES);
  M.depth += REAL_BYTES;
  return RUN_OK;
}

uint8_t LoadReal(const uint8_t* operand) {
  uint32_t a = 0;
  if (uint8_t e = Variable(operand[0], operand[1], a)) return e;
  if (!MachineMapped(a, REAL_BYTES)) return RUN_ADDRESS_OUT_OF_RANGE;
  return PushReal(M.memory + a);
}

uint8_t StoreReal(const uint8_t* operand) {
  uint8_t r[REAL_BYTES];
  uint32_t a = 0;
  if (uint8_t e = PopBytes(r, REAL_BYTES)) return e;
  if (uint8_t e = Variable(operand[0], operand[1], a)) return e;
  if (!MachineMapped(a, REAL_BYTES)) return RUN_ADDRESS_OUT_OF_RANGE;
  std::memcpy(M.memory + a, r, REAL_BYTES);
  return RUN_OK;
}

// x y -> x op y, the double result truncated into the 5-byte format.
uint8_t RealArithmetic(uint8_t op) {
  if (uint8_t e = Need(2 * REAL_BYTES)) return e;
  uint8_t* x = M.stack + M.depth - 2 * REAL_BYTES;
  double a = DecodeReal(x), b = DecodeReal(x + REAL_BYTES);
  double r = 0.0;
  switch (op) {
    case FADD: r = a + b; break;
    case FSUB: r = a - b; break;
    case FMUL: r = a * b; break;
    default:
      if (b == 0.0) return RUN_DIVISION_BY_ZERO;
      r = a / b;
  }
  M.depth -= REAL_BYTES;
  return EncodeReal(r, x) != REAL_TOO_BIG ? RUN_OK : RUN_REAL_OVERFLOW;
}

uint8_t RealNegate() {
  if (uint8_t e = Need(REAL_BYTES)) return e;
  uint8_t* x = M.stack + M.depth - REAL_BYTES;
  return EncodeReal(-DecodeReal(x), x) != REAL_TOO_BIG ? RUN_OK : RUN_REAL_OVERFLOW;
}

// x y -> -1 or 0, an integer.
uint8_t RealCompare(uint8_t op) {
  if (uint8_t e = Need(2 * REAL_BYTES)) return e;
  M.depth -= 2 * REAL_BYTES;
  double a = DecodeReal(M.stack + M.depth), b = DecodeReal(M.stack + M.depth + REAL_BYTES);
  bool holds = false;
  switch (op) {
    case FEQ: holds = a == b; break;
    case FNE: holds = a != b; break;
    case FGE: holds = a >= b; break;
    case FGT: holds = a > b; break;
    case FLE: holds = a <= b; break;
    default: holds = a < b;  // FLT
  }
  return Push(holds ? 0xFFFF : 0);
}

// ... r i -> ... e: r holds an array address in its first two bytes; e is its element i.
uint8_t RealSubscript() {
  if (uint8_t e = Need(REAL_BYTES + 2)) return e;
  uint16_t i = TopWord();
  uint8_t* r = M.stack + M.depth - 2 - REAL_BYTES;
  uint32_t a = Wrap(WordAt(r) + 5u * i);
  if (!MachineMapped(a, REAL_BYTES)) return RUN_ADDRESS_OUT_OF_RANGE;
  std::memcpy(r, M.memory + a, REAL_BYTES);
  M.depth -= 2;
  return RUN_OK;
}

// ... p x -> ...: the 5 bytes at p := x.
uint8_t RealStoreIndirect() {
  if (uint8_t e = Need(REAL_BYTES + 2)) return e;
  M.depth -= REAL_BYTES + 2;
  uint16_t p = WordAt(M.stack + M.depth);
  if (!MachineMapped(p, REAL_BYTES)) return RUN_ADDRESS_OUT_OF_RANGE;
  std::memcpy(M.memory + p, M.stack + M.depth + 2, REAL_BYTES);
  return RUN_OK;
}

// ---- control

// ... lim c -> ...: continue while c <= lim, the limit staying; else leave without it.
uint8_t ForTest(uint16_t exit) {
  if (uint8_t e = Need(4)) return e;
  M.depth -= 2;
  if (Signed(WordAt(M.stack + M.depth)) <= Signed(TopWord())) return RUN_OK;
  M.depth -= 2;
  M.pc = exit;
  return RUN_OK;
}

uint8_t ForNext(const uint8_t* operand) {
  uint32_t a = 0;
  uint16_t v = 0;
  if (uint8_t e = Variable(operand[0], operand[1], a)) return e;
  if (uint8_t e = ReadWord(a, v)) return e;
  v = Wrap(v + 1u);
  WriteWord(a, v);
  if (uint8_t e = Push(v)) return e;
  M.pc = WordAt(operand + 2);
  return RUN_OK;
}

// ... s v -> ... s: jump when v differs from the selector that stays.
uint8_t CaseTest(uint16_t next) {
  if (uint8_t e = Need(4)) return e;
  M.depth -= 2;
  if (WordAt(M.stack + M.depth) != TopWord()) M.pc = next;
  return RUN_OK;
}

uint8_t Call(uint8_t n, uint16_t target) {
  uint32_t level = CallLevel(n);
  uint32_t args = CallArgumentBytes(n);
  if (M.pendingArgs != UNSET) {
    args = static_cast<uint32_t>(M.pendingArgs);
    M.pendingArgs = UNSET;
  }
  if (level == 0) return RUN_BAD_LEVEL;
  if (uint8_t e = Need(args)) return e;
  M.depth -= args;
  if (M.callCount == CALL_CAPACITY) return RUN_CALL_DEPTH;
  if (M.ft + args > M.data + M.dataSize) return RUN_FRAME_OVERFLOW;
  int32_t& entry = M.display[level / 2];
  M.calls[M.callCount++] = {M.pc, static_cast<uint8_t>(level), entry, M.fp, M.ft, M.evalBase, M.depth};
  uint32_t frame = M.ft;
  std::memcpy(M.memory + frame, M.stack + M.depth, args);
  M.ft = frame + args;
  M.fp = frame;
  entry = static_cast<int32_t>(frame);
  M.evalBase = M.depth;
  M.pc = target;
  return RUN_OK;
}

// The current frame grows to n bytes; the new bytes are zero.
uint8_t Enter(uint8_t n) {
  uint32_t top = M.fp + n;
  if (top > M.ft) {
    if (top > M.data + M.dataSize) return RUN_FRAME_OVERFLOW;
    std::memset(M.memory + M.ft, 0, top - M.ft);
    M.ft = top;
  }
  if (M.callCount == 0) M.globalTop = std::max(M.globalTop, M.ft);
  return RUN_OK;
}

uint8_t Return() {
  if (M.callCount == 0) return END_BY_RET;
  const CallRecord& r = M.calls[--M.callCount];
  M.depth = r.depth;
  M.pc = r.returnAddress;
  M.fp = r.savedFp;
  M.display[r.level / 2] = r.savedDisplay;
  M.ft = r.savedFt;
  M.evalBase = r.savedEvalBase;
  return RUN_OK;
}

uint8_t CallService(const ServiceBinding& service, uint8_t unboundError, uint16_t routine) {
  if (service.kind == SERVICE_UNBOUND && !Services.unboundNop) {
    FailedRoutine = routine;
    return unboundError;
  }
  return RunService(service);
}

uint8_t Intr(uint8_t n) {
  static const ServiceBinding unbound{};
  return CallService(n < INTR_ROUTINES ? Services.intr[n] : unbound, RUN_UNBOUND_INTR, n);
}

// One instruction at address `at` whose operands follow it; PC already points past them.
uint8_t Execute(uint8_t op, const uint8_t* operand, uint32_t at) {
  switch (op) {
    case EXIT: return END_BY_EXIT;
    case LOD: return LoadVariable(operand);
    case LDXB: return LongByteElement(operand, false);
    case STO: return StoreVariable(operand);
    case STXB: return LongByteElement(operand, true);
    case CALL: return Call(operand[0], WordAt(operand + 1));
    case RET: return Return();
    case JMP: M.pc = WordAt(operand); return RUN_OK;
    case JPF: {
      uint16_t v = 0;
      if (uint8_t e = Pop(v)) return e;
      if (v == 0) M.pc = WordAt(operand);
      return RUN_OK;
    }
    case ENTER: return Enter(operand[0]);
    case ARGS: M.pendingArgs = operand[0]; return RUN_OK;
    case PUSHW: return Push(WordAt(operand));
    case INTR: return Intr(operand[0]);
    case NEG:
      if (uint8_t e = Need(2)) return e;
      SetTopWord(Wrap(0u - TopWord()));
      return RUN_OK;
    case NOT:
      if (uint8_t e = Need(2)) return e;
      SetTopWord(static_cast<uint16_t>(~TopWord()));
      return RUN_OK;
    case FORTEST: return ForTest(WordAt(operand));
    case FORNEXT: return ForNext(operand);
    case STI: return StoreIndirect();
    case IDX: return Subscript(2);
    case ADDR: {
      uint32_t a = 0;
      if (uint8_t e = Variable(operand[0], operand[1], a)) return e;
      return Push(static_cast<uint16_t>(a));
    }
    case LDXBS: return ShortByteElement(operand[0], false);
    case JMPB: M.pc = BackTarget(at, operand[0]); return RUN_OK;
    case PUSHB: return Push(static_cast<uint16_t>(static_cast<int8_t>(operand[0])));
    case CASE: return CaseTest(WordAt(operand));
    case JSR: {
      if (uint8_t e = Push(M.pc)) return e;
      M.pc = WordAt(operand);
      return RUN_OK;
    }
    case RTS: return Pop(M.pc);
    case DROP: return DropBytes(2);
    case CALLX: {
      uint16_t w = WordAt(operand);
      return CallService(Services.ext[w], RUN_UNBOUND_CALLX, w);
    }
    case LODR: return LoadReal(operand);
    case STOR: return StoreReal(operand);
    case PUSHR: return PushReal(operand);
    case FADD:
    case FSUB:
    case FMUL:
    case FDIV: return RealArithmetic(op);
    case FNEG: return RealNegate();
    case FEQ:
    case FNE:
    case FGE:
    case FGT:
    case FLE:
    case FLT: return RealCompare(op);
    case FIDXP: return Subscript(5);
    case FIDX: return RealSubscript();
    case FSTI: return RealStoreIndirect();
    case STOS: {
      uint16_t v = 0;
      if (uint8_t e = Pop(v)) return e;
      return StoreWord(Short(operand[0]), v);
    }
    case STXBS: return ShortByteElement(operand[0], true);
    default:
      if (op >= LODS) return LoadWord(Short(static_cast<uint8_t>(op - LODS)));
      if (op >= PUSHS) return Push(static_cast<uint16_t>(PushsValue(op)));
      return Binary(op);  // ADD to LT, OR, AND, XOR, IDXA, FIDXA, SHL, SHR
  }
}

RunOutcome Failed(uint8_t error, uint32_t offset) {
  RunOutcome outcome{RunEnd::ERROR, error, static_cast<uint16_t>(offset), 0};
  if (error == RUN_UNBOUND_INTR || error == RUN_UNBOUND_CALLX) outcome.routine = FailedRoutine;
  return outcome;
}

template <bool TRACING, bool STOPPING>
RunOutcome Loop(FILE* trace, const uint8_t* stops, uint64_t stopStep) {
  uint64_t firstStep = M.steps;
  for (;;) {
    uint32_t at = M.pc;
    uint32_t offset = Wrap(at - M.base);
    if constexpr (STOPPING) {
      if (M.steps != firstStep && (stops[at] != 0 || M.steps >= stopStep))
        return {RunEnd::STOP, RUN_OK, static_cast<uint16_t>(offset), 0};
    }
    if (offset >= M.length) return Failed(RUN_OUTSIDE_PROGRAM, offset);
    if (M.steps == M.stepLimit) return Failed(RUN_STEP_LIMIT, offset);
    ++M.steps;
    uint8_t op = M.memory[at];
    uint32_t size = InstructionSize[op];
    if (offset + size > M.length) return Failed(RUN_OUTSIDE_PROGRAM, offset);
    if constexpr (TRACING) WriteTraceLine(trace, at);
    M.pc = Wrap(at + size);
    uint8_t result = Execute(op, M.memory + at + 1, at);
    if (result == RUN_OK) continue;
    if (result == END_BY_EXIT) return {RunEnd::EXIT};
    if (result == END_BY_RET) return {RunEnd::RET};
    return Failed(result, offset);
  }
}

}  // namespace

const char* RunErrorName(uint8_t error) {
  return error < sizeof ERROR_NAMES / sizeof ERROR_NAMES[0] ? ERROR_NAMES[error] : "?";
}

const char* LayoutProblem(const MachineLayout& layout, uint32_t length) {
  if (layout.base + length > ADDRESS_SPACE) return "the code image does not fit below 10000h";
  if (layout.data + layout.dataSize > ADDRESS_SPACE) return "the data region passes FFFFh";
  if (layout.base < layout.data + layout.dataSize && layout.data < layout.base + length)
    return "the code image and the data region overlap";
  return nullptr;
}

void ResetMachine(const ZrcImage& image, const MachineLayout& layout, uint64_t stepLimit) {
  for (int op = 0; op < 256; ++op) InstructionSize[op] = OpcodeDescription(static_cast<uint8_t>(op)).size;
  std::memset(M.memory, 0, sizeof M.memory);
  std::memcpy(M.memory + layout.base, image.bytes, image.length);
  M.base = layout.base;
  M.length = image.length;
  M.data = layout.data;
  M.dataSize = layout.dataSize;
  M.pc = static_cast<uint16_t>(layout.base);
  M.fp = M.ft = M.globalTop = layout.data;
  std::fill_n(M.display, DISPLAY_SIZE, UNSET);
  M.display[0] = static_cast<int32_t>(layout.data);
  M.depth = M.evalBase = 0;
  M.callCount = 0;
  M.pendingArgs = UNSET;
  M.steps = 0;
  M.stepLimit = stepLimit;
  M.relocated = image.relocated;
  FailedRoutine = 0;
}

RunOutcome RunMachine(FILE* trace) {
  return trace != nullptr ? Loop<true, false>(trace, nullptr, 0) : Loop<false, false>(nullptr, nullptr, 0);
}

RunOutcome RunMachineUntil(const uint8_t* stops, uint64_t stopStep) {
  return Loop<false, true>(nullptr, stops, stopStep);
}

uint8_t PopBytes(uint8_t* to, uint32_t n) {
  if (uint8_t e = Need(n)) return e;
  M.depth -= n;
  std::memcpy(to, M.stack + M.depth, n);
  return RUN_OK;
}

uint8_t DropBytes(uint32_t n) {
  if (uint8_t e = Need(n)) return e;
  M.depth -= n;
  return RUN_OK;
}

uint8_t PopWord(uint16_t& v) { return Pop(v); }

uint8_t PushWord(uint16_t v) { return Push(v); }

uint8_t ReadMemoryByte(uint32_t a, uint8_t& b) {
  if (!MachineMapped(a, 1)) return RUN_ADDRESS_OUT_OF_RANGE;
  b = M.memory[a];
  return RUN_OK;
}
