// The 5-byte real of ZRC code: byte 1 the exponent byte b (excess 128), bytes 2 to 5 a
// 32-bit two's-complement mantissa M, most significant byte first, with its binary point
// after the second bit: the value is M x 2^(b - 128 - 30). A non-zero value is
// normalised (the two top bits of M differ); zero is b = 80h with M = 0.
#pragma once

#include <cstdint>

constexpr int REAL_BYTES = 5;
constexpr int REAL_EXCESS = 128;         // b = E + 128 for a value 1.f x 2^E
constexpr int REAL_MANTISSA_POINT = 30;  // M = 1.f x 2^30 for a positive value
constexpr uint32_t MANTISSA_ONE = 0x40000000;  // the smallest positive normalised mantissa
constexpr uint32_t MANTISSA_MOST_NEGATIVE = 0x80000000;
constexpr int REAL_EXPONENT_MIN = -128;  // the range of E that the exponent byte holds
constexpr int REAL_EXPONENT_MAX = 127;

// The value of the five bytes, exact for every pattern: M = 0 is zero whatever b holds.
double DecodeReal(const uint8_t* r);

// E of |x| = 1.f x 2^E, from the bits of the double (zero and subnormals lie below
// REAL_EXPONENT_MIN, infinities and NaN above REAL_EXPONENT_MAX).
int RealExponent(double x);

enum RealFit : uint8_t {
  REAL_FITS,       // the bytes hold x, its magnitude truncated to 31 significant bits
  REAL_TOO_SMALL,  // normalised below b = 0: the bytes hold zero
  REAL_TOO_BIG,    // normalised above b = 255: the bytes are not changed
};
// Encodes x: M is 01 and the top 30 bits of the fraction of |x| (the lower bits
// dropped), negated for a negative x and normalised again, which moves -2^E one step
// down to M = 80000000h (so -2^128 still fits, and -2^-128 does not).
RealFit EncodeReal(double x, uint8_t* r);
// The same bytes for a whole number from 0 to 65535, formed from the number itself: it
// always fits, exactly (M is n shifted up to its leading bit at 2^30).
void EncodeWholeNumber(uint16_t n, uint8_t* r);
