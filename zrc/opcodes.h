// The ZRC instruction set as every tool sees it, and the operand forms that tell the
// emitter how to write an instruction's operands.
#pragma once

#include <cstdint>
#include <iterator>

enum Opcode : uint8_t {
  EXIT = 0x00,
  LOD = 0x01,
  LDXB = 0x02,
  STO = 0x03,
  STXB = 0x04,
  CALL = 0x05,
  RET = 0x06,
  JMP = 0x07,
  JPF = 0x08,
  ENTER = 0x09,
  ARGS = 0x0A,
  PUSHW = 0x0B,
  INTR = 0x0C,
  ADD = 0x0D,
  SUB = 0x0E,
  MUL = 0x0F,
  DIV = 0x10,
  NEG = 0x11,
  EQ = 0x12,
  NE = 0x13,
  GE = 0x14,
  GT = 0x15,
  LE = 0x16,
  LT = 0x17,
  FORTEST = 0x18,
  FORNEXT = 0x19,
  OR = 0x1A,
  AND = 0x1B,
  NOT = 0x1C,
  XOR = 0x1D,
  IDXA = 0x1E,
  STI = 0x1F,
  IDX = 0x20,
  ADDR = 0x21,
  LDXBS = 0x22,
  JMPB = 0x23,
  PUSHB = 0x24,
  CASE = 0x25,
  JSR = 0x26,
  RTS = 0x27,
  DROP = 0x28,
  CALLX = 0x29,
  LODR = 0x2A,
  STOR = 0x2B,
  PUSHR = 0x2C,
  FADD = 0x2D,
  FSUB = 0x2E,
  FMUL = 0x2F,
  FDIV = 0x30,
  FNEG = 0x31,
  FEQ = 0x32,
  FNE = 0x33,
  FGE = 0x34,
  FGT = 0x35,
  FLE = 0x36,
  FLT = 0x37,
  FIDXA = 0x38,
  FIDXP = 0x39,
  FIDX = 0x3A,
  FSTI = 0x3B,
  STOS = 0x3C,
  STXBS = 0x3D,
  SHL = 0x3E,
  SHR = 0x3F,
  PUSHS = 0x40,  // 0x40 to 0x7F: push (opcode - 0x41), -1 to 62
  LODS = 0x80,   // 0x80 to 0xFF: push the word at offset (opcode - 0x80)
};

// Operand forms: a set of bits, written in this order after the opcode byte.
enum : uint8_t {
  FORM_NONE = 0x00,
  FORM_HIGH = 0x01,   // high byte of the value
  FORM_LOW = 0x02,    // low byte of the value
  FORM_RELOC = 0x04,  // "*" and the value as a relocatable word (LOW and HIGH ignored)
  FORM_LEVEL = 0x08,  // the level byte
  FORM_REAL = 0x10,   // exactly this: the five bytes of RealLit
  FORM_ZERO3 = 0x20,  // three zero bytes
  FORM_ENTRY = 0x40,  // exactly this: "#" and the value (an entry stub's address)

  FORM_BYTE = FORM_LOW,
  FORM_WORD = FORM_LOW | FORM_HIGH,
  FORM_ADDRESS = FORM_RELOC | FORM_LOW | FORM_HIGH,
  FORM_LEVEL_BYTE = FORM_LEVEL | FORM_LOW,
  FORM_LEVEL_ADDRESS = FORM_LEVEL | FORM_ADDRESS,
  FORM_ADDRESS_ZERO3 = FORM_RELOC | FORM_ZERO3,
};

// Static levels are twice the nesting depth: 0 for the main program, 2, 4, ... 14.
constexpr uint8_t MAX_LEVEL = 14;

// The constant that a PUSHS opcode carries, -1 to 62.
constexpr int16_t PUSHS_BIAS = 0x41;
constexpr int16_t PushsValue(uint8_t op) { return static_cast<int16_t>(op - PUSHS_BIAS); }
constexpr uint8_t PushsOpcode(int16_t n) { return static_cast<uint8_t>(PUSHS_BIAS + n); }

// What the operand bytes after an opcode mean, for reading code back.
enum OperandKind : uint8_t {
  OPERANDS_NONE,
  OPERANDS_COUNT,            // n: one byte (ENTER, ARGS, INTR)
  OPERANDS_SHORT_OFFSET,     // off: even in the current frame, odd in the global one
  OPERANDS_SIGNED_BYTE,      // PUSHB: a constant from -128 to 127
  OPERANDS_BACK,             // JMPB: the target n bytes before the instruction
  OPERANDS_VARIABLE,         // level, off
  OPERANDS_ADDRESS,          // a code address (relocatable)
  OPERANDS_WORD,             // PUSHW: a constant, or a relocated table address
  OPERANDS_EXTERNAL,         // CALLX: a fixed address outside the program
  OPERANDS_CALL,             // n: (callee's level + 2) x 16 + argument bytes; code address
  OPERANDS_FOR_NEXT,         // level, off, the code address of the loop's FORTEST
  OPERANDS_REAL,             // PUSHR: five bytes, or a relocated table address and 00 00 00
  OPERANDS_CONSTANT_IN_OP,   // PUSHS: the constant is the opcode less PUSHS_BIAS
  OPERANDS_OFFSET_IN_OP,     // LODS: the short offset is the opcode less LODS
};

// One row per opcode 0x00 to 0x3F, and one each for the PUSHS and LODS ranges: the
// mnemonic, the instruction's size in code bytes, the form with which the emitter writes
// it, and the meaning of its operand bytes. FORNEXT's form writes its first three bytes;
// the address of its FORTEST follows, written on its own.
struct OpcodeInfo {
  const char* mnemonic;
  uint8_t size;
  uint8_t form;
  OperandKind operands;
};
// The table is here, not in a source file, so that the emitter's look-up of a fixed
// opcode is done by the compiler.
constexpr int PUSHS_ROW = 0x40;
constexpr int LODS_ROW = 0x41;
// Rows 0x00 to 0x3F by opcode, then the PUSHS range and the LODS range.
inline constexpr OpcodeInfo OPCODE_TABLE[] = {
    {"EXIT", 1, FORM_NONE, OPERANDS_NONE},  // 00
    {"LOD", 3, FORM_LEVEL_BYTE, OPERANDS_VARIABLE},
    {"LDXB", 3, FORM_LEVEL_BYTE, OPERANDS_VARIABLE},
    {"STO", 3, FORM_LEVEL_BYTE, OPERANDS_VARIABLE},
    {"STXB", 3, FORM_LEVEL_BYTE, OPERANDS_VARIABLE},
    {"CALL", 4, FORM_LEVEL_ADDRESS, OPERANDS_CALL},
    {"RET", 1, FORM_NONE, OPERANDS_NONE},
    {"JMP", 3, FORM_ADDRESS, OPERANDS_ADDRESS},
    {"JPF", 3, FORM_ADDRESS, OPERANDS_ADDRESS},  // 08
    {"ENTER", 2, FORM_BYTE, OPERANDS_COUNT},
    {"ARGS", 2, FORM_BYTE, OPERANDS_COUNT},
    {"PUSHW", 3, FORM_WORD, OPERANDS_WORD},
    {"INTR", 2, FORM_BYTE, OPERANDS_COUNT},
    {"ADD", 1, FORM_NONE, OPERANDS_NONE},
    {"SUB", 1, FORM_NONE, OPERANDS_NONE},
    {"MUL", 1, FORM_NONE, OPERANDS_NONE},
    {"DIV", 1, FORM_NONE, OPERANDS_NONE},  // 10
    {"NEG", 1, FORM_NONE, OPERANDS_NONE},
    {"EQ", 1, FORM_NONE, OPERANDS_NONE},
    {"NE", 1, FORM_NONE, OPERANDS_NONE},
    {"GE", 1, FORM_NONE, OPERANDS_NONE},
    {"GT", 1, FORM_NONE, OPERANDS_NONE},
    {"LE", 1, FORM_NONE, OPERANDS_NONE},
    {"LT", 1, FORM_NONE, OPERANDS_NONE},
    {"FORTEST", 3, FORM_ADDRESS, OPERANDS_ADDRESS},  // 18
    {"FORNEXT", 5, FORM_LEVEL_BYTE, OPERANDS_FOR_NEXT},
    {"OR", 1, FORM_NONE, OPERANDS_NONE},
    {"AND", 1, FORM_NONE, OPERANDS_NONE},
    {"NOT", 1, FORM_NONE, OPERANDS_NONE},
    {"XOR", 1, FORM_NONE, OPERANDS_NONE},
    {"IDXA", 1, FORM_NONE, OPERANDS_NONE},
    {"STI", 1, FORM_NONE, OPERANDS_NONE},
    {"IDX", 1, FORM_NONE, OPERANDS_NONE},  // 20
    {"ADDR", 3, FORM_LEVEL_BYTE, OPERANDS_VARIABLE},
    {"LDXBS", 2, FORM_BYTE, OPERANDS_SHORT_OFFSET},
    {"JMPB", 2, FORM_BYTE, OPERANDS_BACK},
    {"PUSHB", 2, FORM_BYTE, OPERANDS_SIGNED_BYTE},
    {"CASE", 3, FORM_ADDRESS, OPERANDS_ADDRESS},
    {"JSR", 3, FORM_ADDRESS, OPERANDS_ADDRESS},
    {"RTS", 1, FORM_NONE, OPERANDS_NONE},
    {"DROP", 1, FORM_NONE, OPERANDS_NONE},  // 28
    {"CALLX", 3, FORM_WORD, OPERANDS_EXTERNAL},
    {"LODR", 3, FORM_LEVEL_BYTE, OPERANDS_VARIABLE},
    {"STOR", 3, FORM_LEVEL_BYTE, OPERANDS_VARIABLE},
    {"PUSHR", 6, FORM_REAL, OPERANDS_REAL},
    {"FADD", 1, FORM_NONE, OPERANDS_NONE},
    {"FSUB", 1, FORM_NONE, OPERANDS_NONE},
    {"FMUL", 1, FORM_NONE, OPERANDS_NONE},
    {"FDIV", 1, FORM_NONE, OPERANDS_NONE},  // 30
    {"FNEG", 1, FORM_NONE, OPERANDS_NONE},
    {"FEQ", 1, FORM_NONE, OPERANDS_NONE},
    {"FNE", 1, FORM_NONE, OPERANDS_NONE},
    {"FGE", 1, FORM_NONE, OPERANDS_NONE},
    {"FGT", 1, FORM_NONE, OPERANDS_NONE},
    {"FLE", 1, FORM_NONE, OPERANDS_NONE},
    {"FLT", 1, FORM_NONE, OPERANDS_NONE},
    {"FIDXA", 1, FORM_NONE, OPERANDS_NONE},  // 38
    {"FIDXP", 1, FORM_NONE, OPERANDS_NONE},
    {"FIDX", 1, FORM_NONE, OPERANDS_NONE},
    {"FSTI", 1, FORM_NONE, OPERANDS_NONE},
    {"STOS", 2, FORM_BYTE, OPERANDS_SHORT_OFFSET},
    {"STXBS", 2, FORM_BYTE, OPERANDS_SHORT_OFFSET},
    {"SHL", 1, FORM_NONE, OPERANDS_NONE},
    {"SHR", 1, FORM_NONE, OPERANDS_NONE},
    {"PUSHS", 1, FORM_NONE, OPERANDS_CONSTANT_IN_OP},
    {"LODS", 1, FORM_NONE, OPERANDS_OFFSET_IN_OP},
};
static_assert(std::size(OPCODE_TABLE) == LODS_ROW + 1);

constexpr const OpcodeInfo& OpcodeDescription(uint8_t op) {
  if (op >= LODS) return OPCODE_TABLE[LODS_ROW];
  if (op >= PUSHS) return OPCODE_TABLE[PUSHS_ROW];
  return OPCODE_TABLE[op];
}

// One instruction read back from code. Which fields are set follows the operand kind.
struct Instruction {
  uint8_t op;
  uint8_t size;
  OperandKind operands;
  const char* mnemonic;
  uint8_t level;   // VARIABLE, FOR_NEXT; for CALL the level of the callee's body
  uint8_t offset;  // VARIABLE, FOR_NEXT, SHORT_OFFSET, OFFSET_IN_OP
  uint8_t count;   // COUNT; BACK's distance; CALL's argument bytes
  uint16_t word;   // the address, constant or target; BACK's target
  uint8_t wordAt;  // where word lies in the instruction (0: it is not in the code)
};

// The body level (the callee's level + 2) and the argument bytes in CALL's first operand.
constexpr uint8_t CallLevel(uint8_t n) { return static_cast<uint8_t>((n >> 5) * 2); }
constexpr uint8_t CallArgumentBytes(uint8_t n) { return n & 0x1F; }
// JMPB's target: n bytes before the instruction at `at`, in 16-bit addresses.
constexpr uint16_t BackTarget(uint32_t at, uint8_t n) { return static_cast<uint16_t>((at - n) & 0xFFFF); }

// Decodes the instruction at code[0], which stands at address `at`; the caller makes
// sure that OpcodeDescription(code[0]).size bytes can be read.
Instruction DecodeInstruction(const uint8_t* code, uint32_t at);
