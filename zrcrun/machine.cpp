// The interpreter loop of the ZRC machine and the state it works on. Every instruction
// takes its operands from the evaluation stack first, then works out the addresses it
// needs (levels), then reads and writes memory, then pushes its result: the first check
// that fails in this order is the error reported.
//
// While the loop runs, the registers live in its locals; they are written back to
// Machine whenever something outside the loop looks at them (the trace, a host service,
// the end of the run). Each instruction has its own handler, reached through a table of
// labels where the host compiler has them and through a switch elsewhere. A handler
// checks that its bytes lie in the code image and counts its step; a jump checks its
// target where it forms it, so that the next fetch is always inside the address space.
#include "zrcrun/machine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "zrc/opcodes.h"
#include "zrc/real_format.h"
#include "zrcrun/services.h"
#include "zrcrun/trace.h"

// Runs a loaded program on one global machine state. ResetMachine copies the image into memory and
// sets the registers; RunMachine then loops, checking PC and the step limit, fetching an opcode,
// moving PC past the instruction and handing it to Execute. The handlers change the shared state
// and return RUN_OK to go on, or an error number or end code that Loop turns into a RunOutcome.
// LayoutProblem belongs before ResetMachine, which copies without checking the layout. The
// functions after the namespace offer the same checked stack and memory access to other code.
MachineState Machine;

namespace {

MachineState& M = Machine;
uint16_t FailedRoutine;  // the routine of an unbound INTR or CALLX

// Indexed by error number, so the order must follow the RUN_ codes. RUN_OK has to stay 0, because
// handlers test results with "if (uint8_t e = ...)".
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

// Words low byte first and the mantissa of a real most significant byte first, each
// read and written whole: a value stored and read back at once is then passed on by
// the processor instead of being put together from single bytes.
constexpr bool LITTLE_ENDIAN_HOST = std::endian::native == std::endian::little;
uint16_t WordAt(const uint8_t* p) {
  uint16_t v = 0;
  std::memcpy(&v, p, 2);
  return LITTLE_ENDIAN_HOST ? v : static_cast<uint16_t>(v << 8 | v >> 8);
}
void SetWordAt(uint8_t* p, uint16_t v) {
  if (!LITTLE_ENDIAN_HOST) v = static_cast<uint16_t>(v << 8 | v >> 8);
  std::memcpy(p, &v, 2);
}
uint32_t Reversed(uint32_t v) {
  return v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24;
}
uint32_t MantissaAt(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return LITTLE_ENDIAN_HOST ? Reversed(v) : v;
}
void SetMantissaAt(uint8_t* p, uint32_t m) {
  if (LITTLE_ENDIAN_HOST) m = Reversed(m);
  std::memcpy(p, &m, 4);
}
// A real moved as its exponent byte and its mantissa, the parts it is read in.
void CopyReal(uint8_t* to, const uint8_t* from) {
  to[0] = from[0];
  std::memcpy(to + 1, from + 1, 4);
}
int16_t Signed(uint16_t v) { return static_cast<int16_t>(v); }
uint16_t Wrap(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
uint16_t Truth(bool holds) { return holds ? 0xFFFF : 0; }
uint16_t Shifted(uint16_t a, uint16_t b, bool left) {
  uint32_t k = b & 0xFFu;
  if (k >= 16) return 0;
  return left ? Wrap(uint32_t{a} << k) : static_cast<uint16_t>(a >> k);
}

// ---- reals: the operations work on doubles, read from and written to the 5 bytes
// without a call; the results are those of DecodeReal and EncodeReal bit for bit.

// 2^e, exactly: doubling and halving are exact in the range the format reaches.
constexpr double PowerOfTwo(int e) {
  double r = 1.0;
  for (; e > 0; --e) r *= 2.0;
  for (; e < 0; ++e) r /= 2.0;
  return r;
}

// 2^(b - 158) for every exponent byte b: the mantissa times it is the value, exactly.
constexpr std::array<double, 256> REAL_SCALE = [] {
  std::array<double, 256> scale{};
  for (int b = 0; b < 256; ++b) scale[static_cast<size_t>(b)] = PowerOfTwo(b - REAL_EXCESS - REAL_MANTISSA_POINT);
  return scale;
}();

uint64_t BitsOf(double x) {
  uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

double RealValue(const uint8_t* r) {
  return static_cast<double>(static_cast<int32_t>(MantissaAt(r + 1))) * REAL_SCALE[r[0]];
}

void PutRealBytes(uint8_t* r, uint32_t b, uint32_t m) {
  r[0] = static_cast<uint8_t>(b);
  SetMantissaAt(r + 1, m);
}

// x truncated into the 5 bytes as EncodeReal does it; false, the bytes unchanged, when
// its magnitude is too big for the format.
bool PutRealValue(double x, uint8_t* r) {
  uint64_t bits = BitsOf(x);
  int e = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  if (x == 0.0 || e < REAL_EXPONENT_MIN) {
    PutRealBytes(r, REAL_EXCESS, 0);
    return true;
  }
  if (e > REAL_EXPONENT_MAX + 1) return false;
  uint32_t m = MANTISSA_ONE + static_cast<uint32_t>((bits >> (52 - REAL_MANTISSA_POINT)) & (MANTISSA_ONE - 1));
  int b = e + REAL_EXCESS;
  if (x < 0.0) {
    m = 0u - m;
    if (m == 0u - MANTISSA_ONE) {  // -2^E is -2^31 one exponent lower
      m = MANTISSA_MOST_NEGATIVE;
      --b;
    }
  }
  if (b > 0xFF) return false;
  if (b < 0) m = 0, b = REAL_EXCESS;
  PutRealBytes(r, static_cast<uint32_t>(b), m);
  return true;
}

// ---- the handlers: one per opcode 00h to 3Fh, one for PUSHS and two for LODS (an
// offset in the current frame, an odd one in the global frame).

enum : uint8_t { LODS_FRAME = PUSHS + 1, LODS_GLOBAL, HANDLER_COUNT };

// The size each handler steps over, by handler (a test holds it to the instruction table).
constexpr uint8_t HANDLER_SIZE[HANDLER_COUNT] = {
    1, 3, 3, 3, 3, 4, 1, 3, 3, 2, 2, 3, 2, 1, 1, 1,  // 00 EXIT ... 0F MUL
    1, 1, 1, 1, 1, 1, 1, 1, 3, 5, 1, 1, 1, 1, 1, 1,  // 10 DIV ... 1F STI
    1, 3, 2, 2, 2, 3, 3, 1, 1, 3, 3, 3, 6, 1, 1, 1,  // 20 IDX ... 2F FMUL
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1,  // 30 FDIV ... 3F SHR
    1, 1, 1,                                         // PUSHS, LODS in the frame, global
};

uint8_t HandlerOf(uint8_t op) {
  if (op < PUSHS) return op;
  if (OpcodeDescription(op).operands == OPERANDS_CONSTANT_IN_OP) return PUSHS;
  return (op - LODS) % 2 == 0 ? LODS_FRAME : LODS_GLOBAL;
}

RunOutcome Failed(uint8_t error, uint32_t offset) {
  RunOutcome outcome{RunEnd::ERROR, error, static_cast<uint16_t>(offset), 0};
  if (error == RUN_UNBOUND_INTR || error == RUN_UNBOUND_CALLX) outcome.routine = FailedRoutine;
  return outcome;
}

// What the loop does before each instruction besides running it: nothing, a line of
// the trace, or a debugger's check whether to stop there. Each is its own instance of
// the loop, so that the plain run pays for none of them.
struct Unobserved {
  static constexpr bool WATCHING = false;
  static constexpr bool STOPPING = false;
  void Before(uint32_t) {}
  bool StopsAt(uint32_t, uint64_t) const { return false; }
};

struct Traced {
  static constexpr bool WATCHING = true;
  static constexpr bool STOPPING = false;
  FILE* out;
  void Before(uint32_t at) { WriteTraceLine(out, at); }
  bool StopsAt(uint32_t, uint64_t) const { return false; }
};

// Stops before a marked address or at a step count, but never before the first
// instruction of the run, so that a run goes on from where it stopped.
struct Stopping {
  static constexpr bool WATCHING = false;
  static constexpr bool STOPPING = true;
  const uint8_t* stops;
  uint64_t stopStep;
  uint64_t firstStep;
  void Before(uint32_t) {}
  bool StopsAt(uint32_t address, uint64_t steps) const {
    return steps != firstStep && (stops[address] != 0 || steps >= stopStep);
  }
};

#if defined(__GNUC__)
#define MACHINE_THREADED 1
#else
#define MACHINE_THREADED 0
#endif

// The registers between the loop's locals and Machine; PC is stored as the address of
// the code offset given.
#define SAVE_REGISTERS(at)                                                \
  do {                                                                    \
    M.pc = Wrap(static_cast<uint32_t>((at) - mem));                       \
    M.depth = static_cast<uint32_t>(sp - stack);                          \
    M.evalBase = static_cast<uint32_t>(eb - stack);                       \
    M.fp = fp;                                                            \
    M.ft = ft;                                                            \
    M.globalTop = globalTop;                                              \
    std::copy_n(display, DISPLAY_SIZE, M.display);                        \
    M.callCount = callCount;                                              \
    M.pendingArgs = pendingArgs;                                          \
    M.steps = stepLimit - stepsLeft;                                      \
  } while (0)

#if MACHINE_THREADED
#define HANDLER(kind) HANDLE_##kind:
#define DISPATCH() goto* table[*pc]
#else
#define HANDLER(kind) case kind:
#define DISPATCH() goto dispatch
#endif

// The start of every handler: the instruction's bytes lie in the image and the step
// limit is not reached (else the slow path sorts out which error it is), the step is
// counted, and the observer sees the instruction.
#define STEP(kind)                                                               \
  constexpr uint32_t SIZE = HANDLER_SIZE[kind];                                  \
  if constexpr (Observer::STOPPING) {                                            \
    if (observer.StopsAt(Wrap(static_cast<uint32_t>(pc - mem)), stepLimit - stepsLeft)) { \
      stop = Wrap(static_cast<uint32_t>(pc - mem));                              \
      goto stopped;                                                              \
    }                                                                            \
  }                                                                              \
  if ((static_cast<size_t>(codeLimit - pc) < SIZE) | (stepsLeft == 0)) [[unlikely]] \
    goto checkFailed;                                                            \
  --stepsLeft;                                                                   \
  if constexpr (Observer::WATCHING) {                                            \
    SAVE_REGISTERS(pc);                                                          \
    observer.Before(static_cast<uint32_t>(pc - mem));                            \
  }                                                                              \
  const uint8_t* const operand = pc + 1;                                         \
  (void)operand

#define NEXT()   \
  pc += SIZE;    \
  DISPATCH()
#define FAIL(e)        \
  do {                 \
    error = (e);       \
    size = SIZE;       \
    goto failed;       \
  } while (0)
// PC := target; a target outside the image is the next fetch's error.
#define JUMP(target)                                        \
  do {                                                      \
    uint32_t to = Wrap(static_cast<uint32_t>(target) - base); \
    if (to >= length) {                                     \
      outside = to;                                         \
      goto jumpedOutside;                                   \
    }                                                       \
    pc = code + to;                                         \
    DISPATCH();                                             \
  } while (0)

#define NEED(n) \
  if (sp - eb < static_cast<ptrdiff_t>(n)) FAIL(RUN_STACK_UNDERFLOW)
#define ROOM(n) \
  if (stackEnd - sp < static_cast<ptrdiff_t>(n)) FAIL(RUN_STACK_OVERFLOW)
#define TOP() WordAt(sp - 2)
#define SET_TOP(v) SetWordAt(sp - 2, (v))
#define PUSH(v)           \
  do {                    \
    ROOM(2);              \
    SetWordAt(sp, (v));   \
    sp += 2;              \
  } while (0)
#define POP(v)            \
  do {                    \
    NEED(2);              \
    sp -= 2;              \
    (v) = WordAt(sp);     \
  } while (0)
// The access rule: n bytes at a wholly in the data region or wholly in the code image.
#define MAPPED(a, n) \
  (((a) - data < dataSize && (a) + (n) <= dataEnd) || ((a) - base < length && (a) + (n) <= codeEnd))
#define CHECK_MAPPED(a, n) \
  if (!MAPPED(a, n)) FAIL(RUN_ADDRESS_OUT_OF_RANGE)
// V(l,o): the display entry of level l plus the offset; l even and at most 14.
#define VARIABLE(level, offset, a)                                          \
  do {                                                                      \
    uint8_t l = (level);                                                    \
    if ((l & 0xF1) != 0 || display[l >> 1] == UNSET) FAIL(RUN_BAD_LEVEL);  \
    (a) = Wrap(static_cast<uint32_t>(display[l >> 1]) + (offset));          \
  } while (0)
// S(o): an even offset in the current frame, an odd one in the global frame.
#define SHORT(o) Wrap((((o) & 1) != 0 ? data : fp) + (o))

// ... i -> ... x: the byte at (word at pointer) + i, zero-extended.
#define LOAD_BYTE_ELEMENT(pointer)                      \
  do {                                                  \
    uint32_t at = (pointer);                            \
    CHECK_MAPPED(at, 2);                                \
    uint32_t a = Wrap(WordAt(mem + at) + TOP());        \
    CHECK_MAPPED(a, 1);                                 \
    SET_TOP(mem[a]);                                    \
  } while (0)
// The byte at (word at pointer) + i := the low byte of v.
#define STORE_BYTE_ELEMENT(pointer, i, v)               \
  do {                                                  \
    uint32_t at = (pointer);                            \
    CHECK_MAPPED(at, 2);                                \
    uint32_t a = Wrap(WordAt(mem + at) + (i));          \
    CHECK_MAPPED(a, 1);                                 \
    mem[a] = static_cast<uint8_t>(v);                   \
  } while (0)
// a b -> r for the operators that cannot fail.
#define BINARY(kind, result)           \
  HANDLER(kind) {                      \
    STEP(kind);                           \
    NEED(4);                           \
    uint16_t b = TOP();                \
    sp -= 2;                           \
    uint16_t a = TOP();                \
    SET_TOP(result);                   \
    NEXT();                            \
  }
// ... a i -> ... x: the word at a + scale * i.
#define SUBSCRIPT(kind, scale)                   \
  HANDLER(kind) {                                \
    STEP(kind);                                     \
    NEED(4);                                     \
    uint16_t i = TOP();                          \
    sp -= 2;                                     \
    uint32_t a = Wrap(TOP() + (scale) * i);      \
    CHECK_MAPPED(a, 2);                          \
    SET_TOP(WordAt(mem + a));                    \
    NEXT();                                      \
  }
// x y -> x op y, the double result truncated into the 5-byte format.
#define REAL_ARITHMETIC(kind, op)                                      \
  HANDLER(kind) {                                                      \
    STEP(kind);                                                           \
    NEED(2 * REAL_BYTES);                                              \
    uint8_t* x = sp - 2 * REAL_BYTES;                                  \
    double a = RealValue(x), b = RealValue(x + REAL_BYTES);            \
    if (kind == FDIV && b == 0.0) FAIL(RUN_DIVISION_BY_ZERO);          \
    sp -= REAL_BYTES;                                                  \
    if (!PutRealValue(a op b, x)) FAIL(RUN_REAL_OVERFLOW);             \
    NEXT();                                                            \
  }
// x y -> -1 or 0, an integer.
#define REAL_COMPARE(kind, op)                                         \
  HANDLER(kind) {                                                      \
    STEP(kind);                                                           \
    NEED(2 * REAL_BYTES);                                              \
    sp -= 2 * REAL_BYTES;                                              \
    bool holds = RealValue(sp) op RealValue(sp + REAL_BYTES);          \
    PUSH(Truth(holds));                                                \
    NEXT();                                                            \
  }
// A bound host service runs on the registers as Machine holds them, PC past the call.
#define SERVICE(binding, unboundError, routine)                         \
  do {                                                                  \
    const ServiceBinding& service = (binding);                          \
    if (service.kind == SERVICE_UNBOUND && !Services.unboundNop) {      \
      FailedRoutine = (routine);                                        \
      FAIL(unboundError);                                               \
    }                                                                   \
    SAVE_REGISTERS(pc + SIZE);                                          \
    uint8_t e = RunService(service);                                    \
    sp = stack + M.depth;                                               \
    if (e != RUN_OK) FAIL(e);                                           \
    NEXT();                                                             \
  } while (0)

template <typename Observer>
RunOutcome Loop(Observer observer) {
  uint8_t* const mem = M.memory;
  uint8_t* const stack = M.stack;
  uint8_t* const stackEnd = stack + STACK_CAPACITY;
  const uint32_t base = M.base, length = M.length, data = M.data, dataSize = M.dataSize;
  const uint32_t codeEnd = base + length, dataEnd = data + dataSize;
  const uint8_t* const code = mem + base;
  const uint8_t* const codeLimit = code + length;
  uint32_t outside = Wrap(M.pc - base);  // the code offset of a PC outside the image
  const uint8_t* pc = code + std::min(outside, length);
  uint8_t* sp = stack + M.depth;
  uint8_t* eb = stack + M.evalBase;
  uint32_t fp = M.fp, ft = M.ft, globalTop = M.globalTop;
  int32_t display[DISPLAY_SIZE];
  std::copy_n(M.display, DISPLAY_SIZE, display);
  uint32_t callCount = M.callCount;
  int32_t pendingArgs = M.pendingArgs;
  const uint64_t stepLimit = M.stepLimit;
  uint64_t stepsLeft = stepLimit - M.steps;
  uint8_t error = RUN_OK;
  uint32_t size = 0;  // of the instruction that failed
  uint32_t stop = 0;  // the address a debugger's run stops at

#if MACHINE_THREADED
  static void* const HANDLERS[HANDLER_COUNT] = {
      &&HANDLE_EXIT,  &&HANDLE_LOD,     &&HANDLE_LDXB,    &&HANDLE_STO,    &&HANDLE_STXB,  &&HANDLE_CALL,
      &&HANDLE_RET,   &&HANDLE_JMP,     &&HANDLE_JPF,     &&HANDLE_ENTER,  &&HANDLE_ARGS,  &&HANDLE_PUSHW,
      &&HANDLE_INTR,  &&HANDLE_ADD,     &&HANDLE_SUB,     &&HANDLE_MUL,    &&HANDLE_DIV,   &&HANDLE_NEG,
      &&HANDLE_EQ,    &&HANDLE_NE,      &&HANDLE_GE,      &&HANDLE_GT,     &&HANDLE_LE,    &&HANDLE_LT,
      &&HANDLE_FORTEST, &&HANDLE_FORNEXT, &&HANDLE_OR,    &&HANDLE_AND,    &&HANDLE_NOT,   &&HANDLE_XOR,
      &&HANDLE_IDXA,  &&HANDLE_STI,     &&HANDLE_IDX,     &&HANDLE_ADDR,   &&HANDLE_LDXBS, &&HANDLE_JMPB,
      &&HANDLE_PUSHB, &&HANDLE_CASE,    &&HANDLE_JSR,     &&HANDLE_RTS,    &&HANDLE_DROP,  &&HANDLE_CALLX,
      &&HANDLE_LODR,  &&HANDLE_STOR,    &&HANDLE_PUSHR,   &&HANDLE_FADD,   &&HANDLE_FSUB,  &&HANDLE_FMUL,
      &&HANDLE_FDIV,  &&HANDLE_FNEG,    &&HANDLE_FEQ,     &&HANDLE_FNE,    &&HANDLE_FGE,   &&HANDLE_FGT,
      &&HANDLE_FLE,   &&HANDLE_FLT,     &&HANDLE_FIDXA,   &&HANDLE_FIDXP,  &&HANDLE_FIDX,  &&HANDLE_FSTI,
      &&HANDLE_STOS,  &&HANDLE_STXBS,   &&HANDLE_SHL,     &&HANDLE_SHR,    &&HANDLE_PUSHS, &&HANDLE_LODS_FRAME,
      &&HANDLE_LODS_GLOBAL,
  };
  void* table[256];
  for (int op = 0; op < 256; ++op) table[op] = HANDLERS[HandlerOf(static_cast<uint8_t>(op))];
#else
  uint8_t handlerOf[256];
  for (int op = 0; op < 256; ++op) handlerOf[op] = HandlerOf(static_cast<uint8_t>(op));
#endif

  if (outside >= length) goto jumpedOutside;
#if MACHINE_THREADED
  DISPATCH();
#else
dispatch:
  switch (handlerOf[*pc]) {
#endif

  HANDLER(EXIT) {
    STEP(EXIT);
    SAVE_REGISTERS(pc + SIZE);
    return {RunEnd::EXIT};
  }
  HANDLER(LOD) {
    STEP(LOD);
    uint32_t a = 0;
    VARIABLE(operand[0], operand[1], a);
    CHECK_MAPPED(a, 2);
    PUSH(WordAt(mem + a));
    NEXT();
  }
  HANDLER(LDXB) {
    STEP(LDXB);
    NEED(2);
    uint32_t pointer = 0;
    VARIABLE(operand[0], operand[1], pointer);
    LOAD_BYTE_ELEMENT(pointer);
    NEXT();
  }
  HANDLER(STO) {
    STEP(STO);
    uint16_t v = 0;
    POP(v);
    uint32_t a = 0;
    VARIABLE(operand[0], operand[1], a);
    CHECK_MAPPED(a, 2);
    SetWordAt(mem + a, v);
    NEXT();
  }
  HANDLER(STXB) {
    STEP(STXB);
    uint16_t i = 0, v = 0;
    POP(v);
    POP(i);
    uint32_t pointer = 0;
    VARIABLE(operand[0], operand[1], pointer);
    STORE_BYTE_ELEMENT(pointer, i, v);
    NEXT();
  }
  HANDLER(CALL) {
    STEP(CALL);
    uint32_t level = CallLevel(operand[0]);
    uint32_t args = CallArgumentBytes(operand[0]);
    if (pendingArgs != UNSET) {
      args = static_cast<uint32_t>(pendingArgs);
      pendingArgs = UNSET;
    }
    if (level == 0) FAIL(RUN_BAD_LEVEL);
    NEED(args);
    sp -= args;
    if (callCount == CALL_CAPACITY) FAIL(RUN_CALL_DEPTH);
    if (ft + args > dataEnd) FAIL(RUN_FRAME_OVERFLOW);
    int32_t& entry = display[level / 2];
    M.calls[callCount++] = {Wrap(static_cast<uint32_t>(pc + SIZE - mem)), static_cast<uint8_t>(level), entry, fp, ft,
                            static_cast<uint32_t>(eb - stack), static_cast<uint32_t>(sp - stack)};
    std::memcpy(mem + ft, sp, args);
    fp = ft;
    entry = static_cast<int32_t>(ft);
    ft += args;
    eb = sp;
    JUMP(WordAt(operand + 1));
  }
  HANDLER(RET) {
    STEP(RET);
    if (callCount == 0) {
      SAVE_REGISTERS(pc + SIZE);
      return {RunEnd::RET};
    }
    const CallRecord& r = M.calls[--callCount];
    sp = stack + r.depth;
    fp = r.savedFp;
    display[r.level / 2] = r.savedDisplay;
    ft = r.savedFt;
    eb = stack + r.savedEvalBase;
    JUMP(r.returnAddress);
  }
  HANDLER(JMP) {
    STEP(JMP);
    JUMP(WordAt(operand));
  }
  HANDLER(JPF) {
    STEP(JPF);
    uint16_t v = 0;
    POP(v);
    if (v == 0) JUMP(WordAt(operand));
    NEXT();
  }
  // The current frame grows to n bytes; the new bytes are zero.
  HANDLER(ENTER) {
    STEP(ENTER);
    uint32_t top = fp + operand[0];
    if (top > ft) {
      if (top > dataEnd) FAIL(RUN_FRAME_OVERFLOW);
      std::memset(mem + ft, 0, top - ft);
      ft = top;
    }
    if (callCount == 0) globalTop = std::max(globalTop, ft);
    NEXT();
  }
  HANDLER(ARGS) {
    STEP(ARGS);
    pendingArgs = operand[0];
    NEXT();
  }
  HANDLER(PUSHW) {
    STEP(PUSHW);
    PUSH(WordAt(operand));
    NEXT();
  }
  HANDLER(INTR) {
    STEP(INTR);
    static const ServiceBinding unbound{};
    uint8_t n = operand[0];
    SERVICE(n < INTR_ROUTINES ? Services.intr[n] : unbound, RUN_UNBOUND_INTR, n);
  }
  BINARY(ADD, Wrap(a + b))
  BINARY(SUB, Wrap(uint32_t{a} - b))
  BINARY(MUL, Wrap(static_cast<uint32_t>(Signed(a) * Signed(b))))
  HANDLER(DIV) {
    STEP(DIV);
    NEED(4);
    uint16_t b = TOP();
    sp -= 2;
    if (b == 0) FAIL(RUN_DIVISION_BY_ZERO);
    SET_TOP(Wrap(static_cast<uint32_t>(Signed(TOP()) / Signed(b))));
    NEXT();
  }
  HANDLER(NEG) {
    STEP(NEG);
    NEED(2);
    SET_TOP(Wrap(0u - TOP()));
    NEXT();
  }
  BINARY(EQ, Truth(a == b))
  BINARY(NE, Truth(a != b))
  BINARY(GE, Truth(Signed(a) >= Signed(b)))
  BINARY(GT, Truth(Signed(a) > Signed(b)))
  BINARY(LE, Truth(Signed(a) <= Signed(b)))
  BINARY(LT, Truth(Signed(a) < Signed(b)))
  // ... lim c -> ...: continue while c <= lim, the limit staying; else leave without it.
  HANDLER(FORTEST) {
    STEP(FORTEST);
    NEED(4);
    sp -= 2;
    if (Signed(WordAt(sp)) <= Signed(TOP())) {
      NEXT();
    }
    sp -= 2;
    JUMP(WordAt(operand));
  }
  HANDLER(FORNEXT) {
    STEP(FORNEXT);
    uint32_t a = 0;
    VARIABLE(operand[0], operand[1], a);
    CHECK_MAPPED(a, 2);
    uint16_t v = Wrap(WordAt(mem + a) + 1u);
    SetWordAt(mem + a, v);
    PUSH(v);
    JUMP(WordAt(operand + 2));
  }
  BINARY(OR, static_cast<uint16_t>(a | b))
  BINARY(AND, static_cast<uint16_t>(a & b))
  HANDLER(NOT) {
    STEP(NOT);
    NEED(2);
    SET_TOP(static_cast<uint16_t>(~TOP()));
    NEXT();
  }
  BINARY(XOR, static_cast<uint16_t>(a ^ b))
  BINARY(IDXA, Wrap(a + 2u * b))
  // ... p v -> ...: the word at p := v.
  HANDLER(STI) {
    STEP(STI);
    uint16_t v = 0, p = 0;
    POP(v);
    POP(p);
    CHECK_MAPPED(uint32_t{p}, 2);
    SetWordAt(mem + p, v);
    NEXT();
  }
  SUBSCRIPT(IDX, 2u)
  HANDLER(ADDR) {
    STEP(ADDR);
    uint32_t a = 0;
    VARIABLE(operand[0], operand[1], a);
    PUSH(static_cast<uint16_t>(a));
    NEXT();
  }
  HANDLER(LDXBS) {
    STEP(LDXBS);
    NEED(2);
    LOAD_BYTE_ELEMENT(SHORT(operand[0]));
    NEXT();
  }
  HANDLER(JMPB) {
    STEP(JMPB);
    JUMP(BackTarget(static_cast<uint32_t>(pc - mem), operand[0]));
  }
  HANDLER(PUSHB) {
    STEP(PUSHB);
    PUSH(static_cast<uint16_t>(static_cast<int8_t>(operand[0])));
    NEXT();
  }
  // ... s v -> ... s: jump when v differs from the selector that stays.
  HANDLER(CASE) {
    STEP(CASE);
    NEED(4);
    sp -= 2;
    if (WordAt(sp) != TOP()) JUMP(WordAt(operand));
    NEXT();
  }
  HANDLER(JSR) {
    STEP(JSR);
    PUSH(Wrap(static_cast<uint32_t>(pc + SIZE - mem)));
    JUMP(WordAt(operand));
  }
  HANDLER(RTS) {
    STEP(RTS);
    uint16_t r = 0;
    POP(r);
    JUMP(r);
  }
  HANDLER(DROP) {
    STEP(DROP);
    NEED(2);
    sp -= 2;
    NEXT();
  }
  HANDLER(CALLX) {
    STEP(CALLX);
    uint16_t w = WordAt(operand);
    SERVICE(Services.ext[w], RUN_UNBOUND_CALLX, w);
  }
  HANDLER(LODR) {
    STEP(LODR);
    uint32_t a = 0;
    VARIABLE(operand[0], operand[1], a);
    CHECK_MAPPED(a, REAL_BYTES);
    ROOM(REAL_BYTES);
    CopyReal(sp, mem + a);
    sp += REAL_BYTES;
    NEXT();
  }
  HANDLER(STOR) {
    STEP(STOR);
    NEED(REAL_BYTES);
    sp -= REAL_BYTES;
    uint32_t a = 0;
    VARIABLE(operand[0], operand[1], a);
    CHECK_MAPPED(a, REAL_BYTES);
    CopyReal(mem + a, sp);
    NEXT();
  }
  HANDLER(PUSHR) {
    STEP(PUSHR);
    ROOM(REAL_BYTES);
    CopyReal(sp, operand);
    sp += REAL_BYTES;
    NEXT();
  }
  REAL_ARITHMETIC(FADD, +)
  REAL_ARITHMETIC(FSUB, -)
  REAL_ARITHMETIC(FMUL, *)
  REAL_ARITHMETIC(FDIV, /)
  HANDLER(FNEG) {
    STEP(FNEG);
    NEED(REAL_BYTES);
    uint8_t* x = sp - REAL_BYTES;
    if (!PutRealValue(-RealValue(x), x)) FAIL(RUN_REAL_OVERFLOW);
    NEXT();
  }
  REAL_COMPARE(FEQ, ==)
  REAL_COMPARE(FNE, !=)
  REAL_COMPARE(FGE, >=)
  REAL_COMPARE(FGT, >)
  REAL_COMPARE(FLE, <=)
  REAL_COMPARE(FLT, <)
  BINARY(FIDXA, Wrap(a + 5u * b))
  SUBSCRIPT(FIDXP, 5u)
  // ... r i -> ... e: r holds an array address in its first two bytes; e is its element i.
  HANDLER(FIDX) {
    STEP(FIDX);
    NEED(REAL_BYTES + 2);
    uint16_t i = TOP();
    uint8_t* r = sp - 2 - REAL_BYTES;
    uint32_t a = Wrap(WordAt(r) + 5u * i);
    CHECK_MAPPED(a, REAL_BYTES);
    CopyReal(r, mem + a);
    sp -= 2;
    NEXT();
  }
  // ... p x -> ...: the 5 bytes at p := x.
  HANDLER(FSTI) {
    STEP(FSTI);
    NEED(REAL_BYTES + 2);
    sp -= REAL_BYTES + 2;
    uint32_t p = WordAt(sp);
    CHECK_MAPPED(p, REAL_BYTES);
    CopyReal(mem + p, sp + 2);
    NEXT();
  }
  HANDLER(STOS) {
    STEP(STOS);
    uint16_t v = 0;
    POP(v);
    uint32_t a = SHORT(operand[0]);
    CHECK_MAPPED(a, 2);
    SetWordAt(mem + a, v);
    NEXT();
  }
  HANDLER(STXBS) {
    STEP(STXBS);
    uint16_t i = 0, v = 0;
    POP(v);
    POP(i);
    STORE_BYTE_ELEMENT(SHORT(operand[0]), i, v);
    NEXT();
  }
  BINARY(SHL, Shifted(a, b, true))
  BINARY(SHR, Shifted(a, b, false))
  HANDLER(PUSHS) {
    STEP(PUSHS);
    PUSH(static_cast<uint16_t>(PushsValue(operand[-1])));
    NEXT();
  }
  HANDLER(LODS_FRAME) {
    STEP(LODS_FRAME);
    uint32_t a = Wrap(fp + (operand[-1] - LODS));
    CHECK_MAPPED(a, 2);
    PUSH(WordAt(mem + a));
    NEXT();
  }
  HANDLER(LODS_GLOBAL) {
    STEP(LODS_GLOBAL);
    uint32_t a = Wrap(data + (operand[-1] - LODS));
    CHECK_MAPPED(a, 2);
    PUSH(WordAt(mem + a));
    NEXT();
  }
#if !MACHINE_THREADED
  }
#endif

// The instruction at PC does not lie wholly in the image, or the step limit is reached:
// PC outside the image comes first, then the limit; an instruction whose operands pass
// the image's end has taken its step.
checkFailed:
  if (pc == codeLimit) {
    outside = length;
    goto jumpedOutside;
  }
  if (stepsLeft == 0) {
    error = RUN_STEP_LIMIT;
  } else {
    --stepsLeft;
    error = RUN_OUTSIDE_PROGRAM;
  }
  SAVE_REGISTERS(pc);
  return Failed(error, static_cast<uint32_t>(pc - code));
jumpedOutside:
  if constexpr (Observer::STOPPING) {
    if (observer.StopsAt(Wrap(base + outside), stepLimit - stepsLeft)) {
      stop = Wrap(base + outside);
      goto stopped;
    }
  }
  SAVE_REGISTERS(mem + Wrap(base + outside));
  return Failed(RUN_OUTSIDE_PROGRAM, outside);
[[maybe_unused]] stopped:
  SAVE_REGISTERS(mem + stop);
  return {RunEnd::STOP, RUN_OK, Wrap(stop - base), 0};
failed:
  SAVE_REGISTERS(pc + size);
  return Failed(error, static_cast<uint32_t>(pc - code));
}

}  // namespace

const char* RunErrorName(uint8_t error) {
  return error < sizeof ERROR_NAMES / sizeof ERROR_NAMES[0] ? ERROR_NAMES[error] : "?";
}

uint8_t MachineInstructionSize(uint8_t op) { return HANDLER_SIZE[HandlerOf(op)]; }

const char* LayoutProblem(const MachineLayout& layout, uint32_t length) {
  if (layout.base + length > ADDRESS_SPACE) return "the code image does not fit below 10000h";
  if (layout.data + layout.dataSize > ADDRESS_SPACE) return "the data region passes FFFFh";
  // Both ranges exclude their end, so a data region starting at 2000h may follow an image that
  // covers 0 to 1FFFh.
  if (layout.base < layout.data + layout.dataSize && layout.data < layout.base + length)
    return "the code image and the data region overlap";
  return nullptr;
}

void ResetMachine(const ZrcImage& image, const MachineLayout& layout, uint64_t stepLimit) {
  std::memset(M.memory + M.usedBase, 0, M.usedLength);
  std::memset(M.memory + M.usedData, 0, M.usedDataSize);
  std::memcpy(M.memory + layout.base, image.bytes, image.length);
  M.usedBase = layout.base;
  M.usedLength = image.length;
  M.usedData = layout.data;
  M.usedDataSize = layout.dataSize;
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
  return trace != nullptr ? Loop(Traced{trace}) : Loop(Unobserved{});
}

RunOutcome RunMachineUntil(const uint8_t* stops, uint64_t stopStep) {
  return Loop(Stopping{stops, stopStep, M.steps});
}

uint8_t PopBytes(uint8_t* to, uint32_t n) {
  if (M.depth - M.evalBase < n) return RUN_STACK_UNDERFLOW;
  M.depth -= n;
  std::memcpy(to, M.stack + M.depth, n);
  return RUN_OK;
}

uint8_t DropBytes(uint32_t n) {
  if (M.depth - M.evalBase < n) return RUN_STACK_UNDERFLOW;
  M.depth -= n;
  return RUN_OK;
}

uint8_t PopWord(uint16_t& v) {
  uint8_t bytes[2];
  if (uint8_t e = PopBytes(bytes, 2)) return e;
  v = WordAt(bytes);
  return RUN_OK;
}

uint8_t PushWord(uint16_t v) {
  if (M.depth + 2 > STACK_CAPACITY) return RUN_STACK_OVERFLOW;
  SetWordAt(M.stack + M.depth, v);
  M.depth += 2;
  return RUN_OK;
}

uint8_t ReadMemoryByte(uint32_t a, uint8_t& b) {
  // On failure b keeps its old value.
  if (!MachineMapped(a, 1)) return RUN_ADDRESS_OUT_OF_RANGE;
  b = M.memory[a];
  return RUN_OK;
}
