// The runner's real arithmetic against results worked by hand: one double operation on
// the decoded values, truncated back into the 5-byte format.
#include <gtest/gtest.h>

#include "tests/zrcrun/zrcrun_fixture.h"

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

}  // namespace
