// Numeric and character literals; reals end in the 5-byte target format of
// zrc/real_format.h.
#pragma once

#include <cstdint>

#include "zrc/real_format.h"

// The last decimal or real literal in the target format (bytes 6 to 8 zero).
extern uint8_t RealLit[8];

// What a literal makes of the current token: a real, or an integer with its value.
struct Literal {
  bool isReal;
  uint16_t value;  // also kept by a decimal literal that turns out to be real
};

// Each is called with CurChar on the literal's first character, sets RealLit where the
// literal has a real value, and leaves CurChar after the literal.
Literal ScanDecimalLiteral();  // first character a digit
void ScanFractionLiteral();    // first character "."; always a real, with no word value
Literal ScanHexLiteral();      // first character "$"
Literal ScanCharLiteral();     // first character "^"

// Converts a host real into RealLit; out of range prints "EXPONENT TOO BIG".
void ConvertRealLit(double r);
// Negates the target-format real in RealLit in place.
void NegateRealLit();
// Makes the eight bytes the current real (a named real constant's value).
void SetRealLit(const uint8_t bytes[8]);

void ResetLiterals();
