// The ZRC instruction table: mnemonic, size, emitted form and operand meaning of every
// opcode, shared by the emitter and by every tool that reads code back, and the one
// decoder of an instruction's operands.
#include "zrc/opcodes.h"

namespace {

uint16_t WordAt(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void TakeWord(Instruction& in, const uint8_t* code, uint8_t at) {
  in.word = WordAt(code + at);
  in.wordAt = at;
}

}  // namespace

Instruction DecodeInstruction(const uint8_t* code, uint32_t at) {
  uint8_t op = code[0];
  const OpcodeInfo& info = OpcodeDescription(op);
  Instruction in{op, info.size, info.operands, info.mnemonic, 0, 0, 0, 0, 0};
  switch (info.operands) {
    case OPERANDS_NONE: break;
    case OPERANDS_COUNT: in.count = code[1]; break;
    case OPERANDS_SHORT_OFFSET: in.offset = code[1]; break;
    case OPERANDS_SIGNED_BYTE: in.word = static_cast<uint16_t>(static_cast<int8_t>(code[1])); break;
    case OPERANDS_BACK:
      in.count = code[1];
      in.word = BackTarget(at, code[1]);
      break;
    case OPERANDS_VARIABLE:
      in.level = code[1];
      in.offset = code[2];
      break;
    case OPERANDS_ADDRESS: case OPERANDS_WORD: case OPERANDS_EXTERNAL: case OPERANDS_REAL:
      TakeWord(in, code, 1);
      break;
    case OPERANDS_CALL:
      in.level = CallLevel(code[1]);
      in.count = CallArgumentBytes(code[1]);
      TakeWord(in, code, 2);
      break;
    case OPERANDS_FOR_NEXT:
      in.level = code[1];
      in.offset = code[2];
      TakeWord(in, code, 3);
      break;
    case OPERANDS_CONSTANT_IN_OP: in.word = static_cast<uint16_t>(PushsValue(op)); break;
    case OPERANDS_OFFSET_IN_OP: in.offset = static_cast<uint8_t>(op - LODS); break;
  }
  return in;
}
