// Numeric and character literals. Decimal literals are accumulated both as a 16-bit
// word and as a host real; reals end in the 5-byte target format: exponent byte
// (excess 128), then a 32-bit two's-complement mantissa, most significant byte first.
#include "compiler/lexer/literals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "compiler/driver/error_report.h"
#include "compiler/driver/source_input.h"
#include "zrc/real_format.h"

uint8_t RealLit[8];

namespace {

constexpr int EXPONENT_LIMIT = 32767;

bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

int HexDigitValue(uint16_t c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "_" separates digits anywhere after a literal's first character.
void NextLiteralChar() {
  GetChar();
  while (CurChar == '_') GetChar();
}

void StoreRealLit(int exponentByte, uint32_t mantissa) {
  RealLit[0] = static_cast<uint8_t>(exponentByte);
  for (int i = 0; i < 4; ++i) RealLit[1 + i] = static_cast<uint8_t>(mantissa >> (24 - 8 * i));
  RealLit[5] = RealLit[6] = RealLit[7] = 0;
}

// A value the format cannot hold becomes zero when too small, and the largest
// magnitude of its sign when too big.
void StoreRealLimit(bool tooBig, bool negative) {
  if (!tooBig) StoreRealLit(REAL_EXCESS, 0);
  else StoreRealLit(0xFF, negative ? MANTISSA_MOST_NEGATIVE : 0x7FFFFFFF);
}

// fraction: "." {digit}, added to r.
double ScanFraction(double r) {
  NextLiteralChar();
  double f = 0.0, q = 10.0;
  while (IsDigit(CurChar)) {
    f += (CurChar - '0') / q;
    q *= 10.0;
    NextLiteralChar();
  }
  return r + f;
}

// exponent: "E" ["-"] ["+"] digit {digit}, a power of ten. Its digits accumulate up to
// EXPONENT_LIMIT and stay there, so that a huge exponent is too big (or the value
// zero) instead of wrapping around to a small one.
int ScanExponentDigits() {
  NextLiteralChar();
  bool negative = CurChar == '-';
  if (negative) NextLiteralChar();
  if (CurChar == '+') NextLiteralChar();
  if (!IsDigit(CurChar)) ReportError(ERR_DIGIT_EXPECTED);
  int n = 0;
  while (IsDigit(CurChar)) {
    n = std::min(10 * n + (CurChar - '0'), EXPONENT_LIMIT);
    NextLiteralChar();
  }
  return negative ? -n : n;
}

// The host real runs freely to infinity or zero: both are ends that no further
// scaling changes, and the conversion to the target format judges them.
double ScanExponent(double r) {
  for (int n = ScanExponentDigits(); n != 0 && r != 0.0 && !std::isinf(r); n += n > 0 ? -1 : 1)
    r = n > 0 ? r * 10.0 : r / 10.0;
  return r;
}

// Steps 1 and 2 of a decimal literal: the digits that fit a word. Returns the value
// before the digit that overflowed (which stays current), or the whole value; the word
// value is that value, or the one the overflowing digit wrapped it to.
uint16_t ScanWordDigits(uint16_t& wordValue) {
  uint16_t v = static_cast<uint16_t>(CurChar - '0');
  NextLiteralChar();
  while (IsDigit(CurChar)) {
    uint16_t d = static_cast<uint16_t>(CurChar - '0');
    if (v > 3276 || (v == 3276 && d >= 8)) {
      wordValue = static_cast<uint16_t>(10 * v + d);
      return v;
    }
    v = static_cast<uint16_t>(10 * v + d);
    NextLiteralChar();
  }
  wordValue = v;
  return v;
}

}  // namespace

// decimal-literal: digit {digit} ["." {digit}] ["E" exponent]
Literal ScanDecimalLiteral() {
  Literal literal{false, 0};
  double r = ScanWordDigits(literal.value);
  while (IsDigit(CurChar)) {
    r = r * 10.0 + (CurChar - '0');
    NextLiteralChar();
  }
  if (CurChar == '.') {
    literal.isReal = true;
    r = ScanFraction(r);
  }
  if (CurChar == 'E') {
    literal.isReal = true;
    r = ScanExponent(r);
  }
  if (!literal.isReal && r <= 65535.0) {  // the usual integer: its real needs no double
    EncodeWholeNumber(literal.value, RealLit);
    RealLit[5] = RealLit[6] = RealLit[7] = 0;
    return literal;
  }
  ConvertRealLit(r);
  if (!literal.isReal && r > 65535.0) ReportError(ERR_NUMBER_OUT_OF_RANGE);
  return literal;
}

// real-literal: "." {digit} ["E" exponent]
void ScanFractionLiteral() {
  double r = ScanFraction(0.0);
  if (CurChar == 'E') r = ScanExponent(r);
  ConvertRealLit(r);
}

// hex-literal: "$" hexdigit {hexdigit}
Literal ScanHexLiteral() {
  NextLiteralChar();
  int d = HexDigitValue(CurChar);
  if (d < 0) {
    ReportError(ERR_DIGIT_EXPECTED);
    return {false, 0};
  }
  uint16_t value = static_cast<uint16_t>(d);
  for (NextLiteralChar(); (d = HexDigitValue(CurChar)) >= 0; NextLiteralChar()) {
    if (value > 0xFFF) ReportError(ERR_NUMBER_OUT_OF_RANGE);
    value = static_cast<uint16_t>(16 * value + d);
  }
  return {false, value};
}

// char-literal: "^" any-character
Literal ScanCharLiteral() {
  GetRawChar();
  uint16_t value = CurChar;
  GetChar();
  return {false, value};
}

// r = 1.f x 2^E must have E in the exponent byte's range; the format's encoding then
// truncates f to its top 30 bits.
void ConvertRealLit(double r) {
  int exponent = r == 0.0 ? 0 : RealExponent(r);
  if (exponent > REAL_EXPONENT_MAX || exponent < REAL_EXPONENT_MIN) {
    ReportWarning("EXPONENT TOO BIG");  // not counted, no prompt
    StoreRealLimit(exponent > REAL_EXPONENT_MAX, r < 0.0);
    return;
  }
  EncodeReal(r, RealLit);
  RealLit[5] = RealLit[6] = RealLit[7] = 0;
}

void NegateRealLit() {
  int b = RealLit[0];
  uint32_t m = static_cast<uint32_t>(RealLit[1]) << 24 | RealLit[2] << 16 | RealLit[3] << 8 | RealLit[4];
  if (m == 0) return;
  if (m == MANTISSA_MOST_NEGATIVE) {
    m = MANTISSA_ONE;
    b += 1;
  } else {
    m = 0u - m;
    for (; (m >> 31) == ((m >> 30) & 1); m <<= 1) b -= 1;
  }
  if (b < 0 || b > 0xFF) StoreRealLimit(b > 0xFF, (m >> 31) != 0);
  else StoreRealLit(b, m);
}

void SetRealLit(const uint8_t bytes[8]) { std::memcpy(RealLit, bytes, sizeof RealLit); }

void ResetLiterals() { std::memset(RealLit, 0, sizeof RealLit); }
