// The ZRC instruction table: mnemonic, size, emitted form and operand meaning of every
// opcode, shared by the emitter and by every tool that reads code back, and the one
// decoder of an instruction's operands.
#include "zrc/opcodes.h"

// Rows 0x00 to 0x3F by opcode, then the PUSHS range and the LODS range.
constexpr OpcodeInfo OPCODE_TABLE[OPCODE_ROWS] = {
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
static_assert(sizeof(OPCODE_TABLE) / sizeof(OPCODE_TABLE[0]) == LODS_ROW + 1);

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
