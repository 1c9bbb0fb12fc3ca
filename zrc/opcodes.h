// The ZRC instruction set as every tool sees it, and the operand forms that tell the
// emitter how to write an instruction's operands.
#pragma once

#include <cstdint>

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

// One row per opcode 0x00 to 0x3F, and one each for the PUSHS and LODS ranges: the
// mnemonic and the instruction's size in code bytes.
struct OpcodeInfo {
  const char* mnemonic;
  uint8_t size;
};
const OpcodeInfo& OpcodeDescription(uint8_t op);
