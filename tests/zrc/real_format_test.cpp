// The edges of the 5-byte real's encoding that its users tell apart: the exponent range
// that a literal must lie in, and the values that normalise out of the exponent byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "zrc/real_format.h"

namespace {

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
