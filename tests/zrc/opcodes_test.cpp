// Decoding instructions from bytes worked out by hand: what each kind of operand holds,
// the constant and offset carried in the opcode, and the targets of CALL, FORNEXT and a
// backward jump that passes address 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zrc/opcodes.h"

namespace {

struct DecodeCase {
  std::string name;
  std::vector<uint8_t> bytes;
  // The address of the instruction, not an index into bytes: decoding starts at bytes[0] whatever
  // this is. It matters for targets that are relative to the instruction.
  uint32_t at;
  Instruction expected;  // op, size, operands, mnemonic, level, offset, count, word, wordAt
};
// Failures show this name; the names contain blanks, so they cannot serve as test names.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decoder : public testing::TestWithParam<DecodeCase> {};
TEST_P(Decoder, FindsTheOperands) {
  const DecodeCase& c = GetParam();
  Instruction in = DecodeInstruction(c.bytes.data(), c.at);
  const Instruction& e = c.expected;
  EXPECT_EQ(in.op, e.op);
  EXPECT_EQ(in.size, e.size);
  EXPECT_EQ(in.operands, e.operands);
  // Compares the characters, as equal mnemonics may be at different addresses.
  EXPECT_STREQ(in.mnemonic, e.mnemonic);
  EXPECT_EQ(in.level, e.level);
  EXPECT_EQ(in.offset, e.offset);
  EXPECT_EQ(in.count, e.count);
  EXPECT_EQ(in.word, e.word);
  EXPECT_EQ(in.wordAt, e.wordAt);
}

// A backward jump counts from its own first byte: at 2 with distance 5 it gives 2 - 5 = -3, which
// wraps to FFFD. CALL packs level 4 and count 6 into the byte 46. PUSHS carries its opcode less
// 41h, so 40 gives -1 and 7F gives 62; LODS carries its opcode less 80h. For PUSHR the word is
// just the first two bytes of the real, low byte first. wordAt is the word's distance from the
// opcode, and stays 0 where the word is computed or absent.
const DecodeCase kDecodeCases[] = {
    {"a variable", {0x01, 0x04, 0x07}, 0, {0x01, 3, OPERANDS_VARIABLE, "LOD", 4, 7, 0, 0, 0}},
    {"CALL of a level-2 procedure with 6 argument bytes", {0x05, 0x46, 0x34, 0x12}, 0,
     {0x05, 4, OPERANDS_CALL, "CALL", 4, 0, 6, 0x1234, 2}},
    {"FORNEXT and its FORTEST", {0x19, 0x00, 0x05, 0x10, 0x00}, 0,
     {0x19, 5, OPERANDS_FOR_NEXT, "FORNEXT", 0, 5, 0, 0x0010, 3}},
    {"JMPB across address 0", {0x23, 0x05}, 2, {0x23, 2, OPERANDS_BACK, "JMPB", 0, 0, 5, 0xFFFD, 0}},
    {"JMPB to itself", {0x23, 0x00}, 0x0105, {0x23, 2, OPERANDS_BACK, "JMPB", 0, 0, 0, 0x0105, 0}},
    {"PUSHB of a negative byte", {0x24, 0xFB}, 0,
     {0x24, 2, OPERANDS_SIGNED_BYTE, "PUSHB", 0, 0, 0, 0xFFFB, 0}},
    {"PUSHW low byte first", {0x0B, 0x80, 0xFF}, 0, {0x0B, 3, OPERANDS_WORD, "PUSHW", 0, 0, 0, 0xFF80, 1}},
    {"PUSHR", {0x2C, 0x81, 0x40, 0, 0, 0}, 0, {0x2C, 6, OPERANDS_REAL, "PUSHR", 0, 0, 0, 0x4081, 1}},
    {"CALLX", {0x29, 0x00, 0xF0}, 0, {0x29, 3, OPERANDS_EXTERNAL, "CALLX", 0, 0, 0, 0xF000, 1}},
    {"ENTER", {0x09, 0x0C}, 0, {0x09, 2, OPERANDS_COUNT, "ENTER", 0, 0, 12, 0, 0}},
    {"STOS", {0x3C, 0x05}, 0, {0x3C, 2, OPERANDS_SHORT_OFFSET, "STOS", 0, 5, 0, 0, 0}},
    {"PUSHS -1", {0x40}, 0, {0x40, 1, OPERANDS_CONSTANT_IN_OP, "PUSHS", 0, 0, 0, 0xFFFF, 0}},
    {"PUSHS 62", {0x7F}, 0, {0x7F, 1, OPERANDS_CONSTANT_IN_OP, "PUSHS", 0, 0, 0, 62, 0}},
    {"LODS 0", {0x80}, 0, {0x80, 1, OPERANDS_OFFSET_IN_OP, "LODS", 0, 0, 0, 0, 0}},
    {"LODS 127", {0xFF}, 0, {0xFF, 1, OPERANDS_OFFSET_IN_OP, "LODS", 0, 127, 0, 0, 0}},
    {"no operands", {0x3F}, 0, {0x3F, 1, OPERANDS_NONE, "SHR", 0, 0, 0, 0, 0}},
};
INSTANTIATE_TEST_SUITE_P(Bytes, Decoder, testing::ValuesIn(kDecodeCases));

}  // namespace
