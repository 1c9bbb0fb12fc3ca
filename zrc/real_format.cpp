// Decoding and encoding the 5-byte real; see real_format.h for the format.
#include "zrc/real_format.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr int DOUBLE_FRACTION_BITS = 52;
constexpr int DOUBLE_EXPONENT_BIAS = 1023;

void StoreReal(uint8_t* r, int b, uint32_t m) {
  r[0] = static_cast<uint8_t>(b);
  for (int i = 0; i < 4; ++i) r[1 + i] = static_cast<uint8_t>(m >> (24 - 8 * i));
}

uint64_t BitsOf(double x) {
  uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

}  // namespace

double DecodeReal(const uint8_t* r) {
  uint32_t bits = uint32_t{r[1]} << 24 | uint32_t{r[2]} << 16 | uint32_t{r[3]} << 8 | r[4];
  auto m = static_cast<int32_t>(bits);
  if (m == 0) return 0.0;
  // The power of two undoes both the excess and the binary point: 1.0 is b = 128 with M = 2^30, so
  // 2^30 x 2^-30.
  return std::ldexp(static_cast<double>(m), int{r[0]} - REAL_EXCESS - REAL_MANTISSA_POINT);
}

int RealExponent(double x) {
  // The mask drops the sign bit, so x and -x give the same exponent.
  auto field = static_cast<int>((BitsOf(x) >> DOUBLE_FRACTION_BITS) & 0x7FF);
  return field - DOUBLE_EXPONENT_BIAS;
}

RealFit EncodeReal(double x, uint8_t* r) {
  if (x == 0.0) {
    StoreReal(r, REAL_EXCESS, 0);
    return REAL_FITS;
  }
  int e = RealExponent(x);
  // One exponent too many passes here because -2^128 starts with b = 256 and comes down to 255
  // below; other values with e = 128 are refused by the later check of b.
  if (e > REAL_EXPONENT_MAX + 1) return REAL_TOO_BIG;
  if (e < REAL_EXPONENT_MIN) {
    StoreReal(r, REAL_EXCESS, 0);
    return REAL_TOO_SMALL;
  }
  // Taken from the magnitude before negation, so the cut rounds towards zero for both signs.
  auto fraction = static_cast<uint32_t>((BitsOf(x) >> (DOUBLE_FRACTION_BITS - REAL_MANTISSA_POINT)) &
                                        (MANTISSA_ONE - 1));
  int b = e + REAL_EXCESS;
  uint32_t m = MANTISSA_ONE + fraction;
  if (x < 0.0) {
    m = 0u - m;
    // -1.f has equal top bits only for f = 0: -2^E is -2^31 one exponent lower.
    if (m == 0u - MANTISSA_ONE) {
      // For -1.0, M goes from C0000000h to 80000000h and b from 128 to 127.
      m = MANTISSA_MOST_NEGATIVE;
      --b;
    }
  }
  if (b > 0xFF) return REAL_TOO_BIG;
  // Reached only by -2^-128, whose b of 0 was just lowered to -1.
  if (b < 0) {
    StoreReal(r, REAL_EXCESS, 0);
    return REAL_TOO_SMALL;
  }
  StoreReal(r, b, m);
  return REAL_FITS;
}

void EncodeWholeNumber(uint16_t n, uint8_t* r) {
  if (n == 0) {
    StoreReal(r, REAL_EXCESS, 0);
    return;
  }
  int e = std::bit_width(n) - 1;  // n = 1.f x 2^e
  // n = 5 gives e = 2, b = 130 and M = 5 << 28 = 50000000h.
  StoreReal(r, e + REAL_EXCESS, uint32_t{n} << (REAL_MANTISSA_POINT - e));
}
