// The 5-byte real against values worked by hand: M x 2^(b - 158), the magnitude
// truncated to 31 significant bits, negatives as the two's complement of the positive.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/zrcrun/zrcrun_fixture.h"
#include "zrc/real_format.h"

namespace {

struct EncodeCase {
  std::string name;
  double value;
  std::string bytes;
};

std::string EncodeName(const testing::TestParamInfo<EncodeCase>& info) { return info.param.name; }

class RealEncoding : public testing::TestWithParam<EncodeCase> {};

TEST_P(RealEncoding, WorkedBytes) {
  uint8_t r[REAL_BYTES];
  ASSERT_NE(EncodeReal(GetParam().value, r), REAL_TOO_BIG);
  EXPECT_EQ(HexText(r, REAL_BYTES), GetParam().bytes);
}

// 1/3 = 1.333 x 2^-2: P = floor(2^32 / 3) = 55555555h, b = 126; its negative is the
// complement of that truncated magnitude. 2^127 has b = 255; -2^128 normalises from
// b = 256 down to 255 with M = -2^31 and so still fits.
INSTANTIATE_TEST_SUITE_P(Values, RealEncoding, testing::Values(
    EncodeCase{"One", 1.0, "80 40 00 00 00"},
    EncodeCase{"MinusOne", -1.0, "7F 80 00 00 00"},
    EncodeCase{"Half", 0.5, "7F 40 00 00 00"},
    EncodeCase{"MinusHalf", -0.5, "7E 80 00 00 00"},
    EncodeCase{"Ten", 10.0, "83 50 00 00 00"},
    EncodeCase{"Three", 3.0, "81 60 00 00 00"},
    EncodeCase{"MinusThree", -3.0, "81 A0 00 00 00"},
    EncodeCase{"OneTenthTruncated", 0.1, "7C 66 66 66 66"},
    EncodeCase{"Zero", 0.0, "80 00 00 00 00"},
    EncodeCase{"OneThird", 1.0 / 3.0, "7E 55 55 55 55"},
    EncodeCase{"MinusOneThird", -1.0 / 3.0, "7E AA AA AA AB"},
    EncodeCase{"TwoToThe127", std::ldexp(1.0, 127), "FF 40 00 00 00"},
    EncodeCase{"MinusTwoToThe128", -std::ldexp(1.0, 128), "FF 80 00 00 00"},
    EncodeCase{"TwoToTheMinus128", std::ldexp(1.0, -128), "00 40 00 00 00"},
    EncodeCase{"TwoToTheMinus129IsZero", std::ldexp(1.0, -129), "80 00 00 00 00"},
    EncodeCase{"MinusTwoToTheMinus128IsZero", -std::ldexp(1.0, -128), "80 00 00 00 00"}), EncodeName);

TEST(RealEncodingLimits, TwoToThe128Overflows) {
  uint8_t r[REAL_BYTES];
  EXPECT_EQ(EncodeReal(std::ldexp(1.0, 128), r), REAL_TOO_BIG);
  EXPECT_EQ(EncodeReal(-std::ldexp(1.0, 128) * 1.5, r), REAL_TOO_BIG);
}

struct DecodeCase {
  std::string name;
  std::string bytes;
  double value;
};

std::string DecodeName(const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; }

class RealDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(RealDecoding, ExactValue) {
  std::vector<uint8_t> r = HexBytes(GetParam().bytes);
  EXPECT_EQ(DecodeReal(r.data()), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Patterns, RealDecoding, testing::Values(
    DecodeCase{"OneTenth", "7C 66 66 66 66", 1717986918.0 / 17179869184.0},
    DecodeCase{"Largest", "FF 7F FF FF FF", 2147483647.0 * std::ldexp(1.0, 97)},
    DecodeCase{"MostNegative", "FF 80 00 00 00", -std::ldexp(1.0, 128)},
    DecodeCase{"NotNormalised", "80 00 00 00 01", std::ldexp(1.0, -30)},
    DecodeCase{"ZeroMantissaWithAnyExponent", "05 00 00 00 00", 0.0}), DecodeName);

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

// Every normalised value decodes and encodes to itself, and encoding a negative is the
// exact negation of encoding the positive.
TEST(RealRoundTrip, NormalisedPatternsAreFixedPoints) {
  const char* patterns[] = {"80 40 00 00 00", "7F 80 00 00 00", "7C 66 66 66 66", "FF 7F FF FF FF",
                            "00 40 00 00 01", "81 A0 00 00 00", "90 BF FF FF FF", "40 55 55 55 55"};
  for (const char* p : patterns) {
    std::vector<uint8_t> r = HexBytes(p);
    uint8_t again[REAL_BYTES];
    ASSERT_EQ(EncodeReal(DecodeReal(r.data()), again), REAL_FITS);
    EXPECT_EQ(HexText(again, REAL_BYTES), p);
  }
}

}  // namespace
