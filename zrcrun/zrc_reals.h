// The 5-byte real of ZRC code on the host: byte 1 the exponent b (excess 128), bytes 2
// to 5 a 32-bit two's-complement mantissa M, most significant first; value M x 2^(b-158).
// Arithmetic is one IEEE double operation whose result is truncated back to the format.
#pragma once

#include <cstdint>

constexpr int REAL_BYTES = 5;

// Exact for every pattern: M = 0 is zero whatever b holds.
double DecodeReal(const uint8_t* r);

// Truncates |x| to 31 significant bits. False when the exponent passes 255 (a real
// overflow); magnitudes below the format's range give zero.
bool EncodeReal(double x, uint8_t* r);
