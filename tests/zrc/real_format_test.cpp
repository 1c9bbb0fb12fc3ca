// The 5-byte real against values worked by hand: M x 2^(b - 158), the magnitude
// truncated to 31 significant bits, negatives as the two's complement of the positive;
// and the edges that its users tell apart: the exponent range that a literal must lie
// in, and the values that normalise out of the exponent byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zrc/real_format.h"

namespace {

// "80 40 00 00 00" and back.
std::vector<uint8_t> HexBytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 3)
    bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string HexText(const uint8_t* bytes, uint32_t count) {
  std::string text;
  char pair[4];
  for (uint32_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += pair;
  }
  return text;
}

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

struct WholeCase {
  std::string name;
  uint16_t number;
  std::string bytes;
};

std::string WholeName(const testing::TestParamInfo<WholeCase>& info) { return info.param.name; }

class WholeNumbers : public testing::TestWithParam<WholeCase> {};

TEST_P(WholeNumbers, WorkedBytes) {
  uint8_t r[REAL_BYTES];
  EncodeWholeNumber(GetParam().number, r);
  EXPECT_EQ(HexText(r, REAL_BYTES), GetParam().bytes);
}

// n = 1.f x 2^e has b = 128 + e and M = n x 2^(30 - e): 65535 = 2^16 - 1 has e = 15 and
// M = FFFFh x 2^15 = 7FFF8000h; 1000 = 3E8h has e = 9 and M = 3E8h x 2^21 = 7D000000h.
INSTANTIATE_TEST_SUITE_P(Values, WholeNumbers, testing::Values(
    WholeCase{"Zero", 0, "80 00 00 00 00"},
    WholeCase{"One", 1, "80 40 00 00 00"},
    WholeCase{"Two", 2, "81 40 00 00 00"},
    WholeCase{"Three", 3, "81 60 00 00 00"},
    WholeCase{"Ten", 10, "83 50 00 00 00"},
    WholeCase{"Thousand", 1000, "89 7D 00 00 00"},
    WholeCase{"TwoToThe15", 32768, "8F 40 00 00 00"},
    WholeCase{"Largest", 65535, "8F 7F FF 80 00"}), WholeName);

// Every 16-bit number: the same bytes as its double through EncodeReal.
TEST(WholeNumbersEverywhere, AgreeWithTheDoubleEncoding) {
  for (uint32_t n = 0; n <= 0xFFFF; ++n) {
    uint8_t whole[REAL_BYTES], real[REAL_BYTES];
    EncodeWholeNumber(static_cast<uint16_t>(n), whole);
    ASSERT_EQ(EncodeReal(static_cast<double>(n), real), REAL_FITS);
    ASSERT_EQ(HexText(whole, REAL_BYTES), HexText(real, REAL_BYTES)) << n;
  }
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

struct FitCase {
  std::string name;
  double value;
  RealFit fit;
  int exponent;  // E of |value|
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class RealEdges : public testing::TestWithParam<FitCase> {};
TEST_P(RealEdges, FitAndExponent) {
  const FitCase& c = GetParam();
  uint8_t r[REAL_BYTES] = {1, 2, 3, 4, 5};
  EXPECT_EQ(EncodeReal(c.value, r), c.fit);
  EXPECT_EQ(RealExponent(c.value), c.exponent);
  if (c.fit == REAL_TOO_SMALL) {
    const uint8_t zero[REAL_BYTES] = {0x80, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(r, zero, REAL_BYTES));
  }
  if (c.fit == REAL_TOO_BIG) {
    const uint8_t untouched[REAL_BYTES] = {1, 2, 3, 4, 5};
    EXPECT_EQ(0, std::memcmp(r, untouched, REAL_BYTES));
  }
}

// -2^128 has E = 128, outside a literal's range, yet normalises to FF 80 00 00 00;
// -2^-128 has E = -128, inside it, yet normalises below b = 0.
const FitCase kFitCases[] = {
    {"largest below 2^128", std::ldexp(2.0 - std::ldexp(1.0, -30), 127), REAL_FITS, 127},
    {"2^128", std::ldexp(1.0, 128), REAL_TOO_BIG, 128},
    {"-2^128", -std::ldexp(1.0, 128), REAL_FITS, 128},
    {"-1.5 x 2^128", -1.5 * std::ldexp(1.0, 128), REAL_TOO_BIG, 128},
    {"2^-128", std::ldexp(1.0, -128), REAL_FITS, -128},
    {"-2^-128", -std::ldexp(1.0, -128), REAL_TOO_SMALL, -128},
    {"-1.5 x 2^-128", -1.5 * std::ldexp(1.0, -128), REAL_FITS, -128},
    {"2^-129", std::ldexp(1.0, -129), REAL_TOO_SMALL, -129},
    {"a subnormal double", std::ldexp(1.0, -1070), REAL_TOO_SMALL, -1023},
    {"infinity", HUGE_VAL, REAL_TOO_BIG, 1024},
};
INSTANTIATE_TEST_SUITE_P(Values, RealEdges, testing::ValuesIn(kFitCases));

}  // namespace
