// Numeric and character literals, and the 5-byte target real format: exponent byte
// (excess 128), then a 32-bit two's-complement mantissa, most significant byte first.
#pragma once

#include <cstdint>

constexpr int REAL_SIZE = 5;

// The last decimal or real literal in the target format (bytes 6 to 8 zero).
extern uint8_t RealLit[8];

// Each is called with CurChar on the literal's first character, sets TokenClass,
// Token (0), TokenValue or RealLit, and leaves CurChar after the literal.
void ScanDecimalLiteral();   // first character a digit
void ScanFractionLiteral();  // first character "."
void ScanHexLiteral();       // first character "$"
void ScanCharLiteral();      // first character "^"

// Converts a host real into RealLit; out of range prints "EXPONENT TOO BIG".
void ConvertRealLit(double r);
// Negates the target-format real in RealLit in place.
void NegateRealLit();

void ResetLiterals();
