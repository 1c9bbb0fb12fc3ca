// Decoding and encoding the 5-byte real; see zrc_reals.h for the format.
#include "zrcrun/zrc_reals.h"

#include <cmath>

namespace {

constexpr int EXPONENT_BIAS = 158;   // b - 158 scales the 32-bit mantissa
constexpr int EXCESS = 128;          // b = E + 128 for 1 <= f < 2
constexpr int32_t ONE_HALF = 1 << 30;  // the smallest normalised positive mantissa

}  // namespace

double DecodeReal(const uint8_t* r) {
  uint32_t bits = uint32_t{r[1]} << 24 | uint32_t{r[2]} << 16 | uint32_t{r[3]} << 8 | r[4];
  int32_t m = static_cast<int32_t>(bits);
  if (m == 0) return 0.0;
  return std::ldexp(static_cast<double>(m), int{r[0]} - EXPONENT_BIAS);
}

bool EncodeReal(double x, uint8_t* r) {
  if (x == 0.0) {
    r[0] = EXCESS;
    r[1] = r[2] = r[3] = r[4] = 0;
    return true;
  }
  int e = 0;
  std::frexp(std::fabs(x), &e);  // |x| = f x 2^e with 1/2 <= f < 1
  int exponent = e - 1;
  // Scaling by a power of two is exact, so the floor is the truncation: 2^30 <= p < 2^31.
  int64_t p = static_cast<int64_t>(std::floor(std::ldexp(std::fabs(x), 30 - exponent)));
  int b = exponent + EXCESS;
  int64_t m = x > 0 ? p : -p;
  // -2^30 has equal top bits: the normalised negative of a power of two is -2^31.
  if (m == -ONE_HALF) {
    m = -2 * int64_t{ONE_HALF};
    --b;
  }
  if (b > 255) return false;
  if (b < 0) return EncodeReal(0.0, r);
  uint32_t bits = static_cast<uint32_t>(m);
  r[0] = static_cast<uint8_t>(b);
  r[1] = static_cast<uint8_t>(bits >> 24);
  r[2] = static_cast<uint8_t>(bits >> 16);
  r[3] = static_cast<uint8_t>(bits >> 8);
  r[4] = static_cast<uint8_t>(bits);
  return true;
}
