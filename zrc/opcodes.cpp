// The ZRC instruction table: mnemonic and size in code bytes of every opcode, shared by
// the emitter and by anything that reads code back.
#include "zrc/opcodes.h"

namespace {

constexpr int PUSHS_ROW = 0x40;
constexpr int LODS_ROW = 0x41;

// Rows 0x00 to 0x3F by opcode, then the PUSHS range and the LODS range.
constexpr OpcodeInfo OPCODE_TABLE[] = {
    {"EXIT", 1},  {"LOD", 3},     {"LDXB", 3},  {"STO", 3},    {"STXB", 3},   {"CALL", 4},
    {"RET", 1},   {"JMP", 3},     {"JPF", 3},   {"ENTER", 2},  {"ARGS", 2},   {"PUSHW", 3},
    {"INTR", 2},  {"ADD", 1},     {"SUB", 1},   {"MUL", 1},    {"DIV", 1},    {"NEG", 1},
    {"EQ", 1},    {"NE", 1},      {"GE", 1},    {"GT", 1},     {"LE", 1},     {"LT", 1},
    {"FORTEST", 3}, {"FORNEXT", 5}, {"OR", 1},  {"AND", 1},    {"NOT", 1},    {"XOR", 1},
    {"IDXA", 1},  {"STI", 1},     {"IDX", 1},   {"ADDR", 3},   {"LDXBS", 2},  {"JMPB", 2},
    {"PUSHB", 2}, {"CASE", 3},    {"JSR", 3},   {"RTS", 1},    {"DROP", 1},   {"CALLX", 3},
    {"LODR", 3},  {"STOR", 3},    {"PUSHR", 6}, {"FADD", 1},   {"FSUB", 1},   {"FMUL", 1},
    {"FDIV", 1},  {"FNEG", 1},    {"FEQ", 1},   {"FNE", 1},    {"FGE", 1},    {"FGT", 1},
    {"FLE", 1},   {"FLT", 1},     {"FIDXA", 1}, {"FIDXP", 1},  {"FIDX", 1},   {"FSTI", 1},
    {"STOS", 2},  {"STXBS", 2},   {"SHL", 1},   {"SHR", 1},
    {"PUSHS", 1}, {"LODS", 1},
};
static_assert(sizeof(OPCODE_TABLE) / sizeof(OPCODE_TABLE[0]) == LODS_ROW + 1);

}  // namespace

const OpcodeInfo& OpcodeDescription(uint8_t op) {
  if (op >= LODS) return OPCODE_TABLE[LODS_ROW];
  if (op >= PUSHS) return OPCODE_TABLE[PUSHS_ROW];
  return OPCODE_TABLE[op];
}
