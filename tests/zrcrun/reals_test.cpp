// The runner's real arithmetic against results worked by hand: one double operation on
// the decoded values, truncated back into the 5-byte format.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/zrcrun/zrcrun_fixture.h"
#include "zrc/opcodes.h"
#include "zrc/real_format.h"
#include "zrcrun/services.h"

namespace {

// Arithmetic is one double operation on the decoded values, then truncation: 0.1 + 0.2
// is 1717986918 x 3 x 2^-34 exactly, whose truncation at b = 126 is 4CCCCCCCh (the
// quotient 1288490188.5 rounded down). (2^31-1)^2 x 2^-60 rounds in double to
// 4 - 2^-28 and truncates to 7FFFFFFEh at b = 129. 10 x 0.1 is 17179869180 x 2^-34, just
// below 1: b = 127 and the mantissa floor(17179869180 / 8) = 7FFFFFFFh.
struct ArithmeticCase {
  std::string name;
  std::string code;
  std::string result;
};

std::string ArithmeticName(const testing::TestParamInfo<ArithmeticCase>& info) { return info.param.name; }

class RealArithmetic : public testing::TestWithParam<ArithmeticCase> {};

TEST_P(RealArithmetic, ResultBytes) {
  ASSERT_NE(RunCode(GetParam().code).end, RunEnd::ERROR);
  EXPECT_EQ(StackText(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Operations, RealArithmetic, testing::Values(
    ArithmeticCase{"OneTenthPlusTwoTenths", "2C 7C 66 66 66 66 2C 7D 66 66 66 66 2D", "7E 4C CC CC CC"},
    ArithmeticCase{"NearlyTwoSquared", "2C 80 7F FF FF FF 2C 80 7F FF FF FF 2F", "81 7F FF FF FE"},
    ArithmeticCase{"TenTimesOneTenth", "2C 83 50 00 00 00 2C 7C 66 66 66 66 2F", "7F 7F FF FF FF"},
    ArithmeticCase{"TwoMinusTwoIsNormalZero", "2C 81 40 00 00 00 2C 81 40 00 00 00 2E", "80 00 00 00 00"}),
    ArithmeticName);

// The loop works on doubles and writes its results into the five bytes itself; over
// patterns of every exponent and sign, and the edges of the format (zero with any
// exponent byte, the most negative mantissa, -2^E, the largest and smallest
// magnitudes), each operation gives the bytes and the error that the shared codec
// gives for one double operation on the decoded values.
std::vector<std::array<uint8_t, REAL_BYTES>> RealPatterns() {
  std::vector<std::array<uint8_t, REAL_BYTES>> patterns = {
      {0x80, 0, 0, 0, 0},          {0x00, 0, 0, 0, 0},          {0xFF, 0, 0, 0, 0},
      {0x80, 0x40, 0, 0, 0},       {0x7F, 0x80, 0, 0, 0},       {0xFF, 0x7F, 0xFF, 0xFF, 0xFF},
      {0xFF, 0x80, 0, 0, 0},       {0x00, 0x40, 0, 0, 0},       {0x00, 0x80, 0, 0, 0},
      {0x01, 0xC0, 0, 0, 0},       {0x7C, 0x66, 0x66, 0x66, 0x66}, {0x83, 0x50, 0, 0, 0},
      {0x40, 0x00, 0x00, 0x00, 0x01}, {0xC0, 0xFF, 0xFF, 0xFF, 0xFF},
  };
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u, static_cast<uint8_t>(state >> 16); };
  for (int i = 0; i < 300; ++i) {
    std::array<uint8_t, REAL_BYTES> r{};
    for (uint8_t& b : r) b = next();
    patterns.push_back(r);
  }
  return patterns;
}

std::string Expected(uint8_t op, const uint8_t* a, const uint8_t* b) {
  double x = DecodeReal(a), y = DecodeReal(b), r = 0.0;
  switch (op) {
    case FADD: r = x + y; break;
    case FSUB: r = x - y; break;
    case FMUL: r = x * y; break;
    case FNEG: r = -y; break;
    default:
      if (y == 0.0) return "error 6";
      r = x / y;
  }
  uint8_t bytes[REAL_BYTES];
  if (EncodeReal(r, bytes) == REAL_TOO_BIG) return "error 7";
  return HexText(bytes, REAL_BYTES);
}

TEST(RealArithmetic, SameBytesAsTheCodec) {
  ResetServices(stdin, stdout, nullptr);
  auto patterns = RealPatterns();
  for (uint8_t op : {FADD, FSUB, FMUL, FDIV, FNEG}) {
    for (size_t i = 0; i < patterns.size(); i += op == FNEG ? 1 : 7) {
      for (size_t j = 0; j < patterns.size(); j += op == FNEG ? patterns.size() : 1) {
        const uint8_t* a = patterns[i].data();
        const uint8_t* b = patterns[op == FNEG ? i : j].data();
        std::string code = "2C " + HexText(a, REAL_BYTES) + " 2C " + HexText(b, REAL_BYTES) + " " +
                           HexText(&op, 1);
        RunOutcome outcome = RunCode(code);
        std::string got = outcome.end == RunEnd::ERROR ? "error " + std::to_string(outcome.error)
                                                       : StackText().substr(StackText().size() - 14);
        ASSERT_EQ(got, Expected(op, a, b)) << code;
      }
    }
  }
}

// The comparisons decide on the decoded values, as the codec gives them.
TEST(RealArithmetic, ComparisonsAsOnTheDecodedValues) {
  ResetServices(stdin, stdout, nullptr);
  auto patterns = RealPatterns();
  for (uint8_t op : {FEQ, FNE, FGE, FGT, FLE, FLT}) {
    for (size_t i = 0; i < patterns.size(); i += 11) {
      for (size_t j = 0; j < patterns.size(); j += 3) {
        double x = DecodeReal(patterns[i].data()), y = DecodeReal(patterns[j].data());
        bool holds = op == FEQ ? x == y : op == FNE ? x != y : op == FGE ? x >= y
                   : op == FGT ? x > y : op == FLE ? x <= y : x < y;
        std::string code = "2C " + HexText(patterns[i].data(), REAL_BYTES) + " 2C " +
                           HexText(patterns[j].data(), REAL_BYTES) + " " + HexText(&op, 1);
        ASSERT_NE(RunCode(code).end, RunEnd::ERROR);
        ASSERT_EQ(StackText(), holds ? "FF FF" : "00 00") << code;
      }
    }
  }
}

}  // namespace
