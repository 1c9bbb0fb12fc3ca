// Numeric and character literals: their 16-bit values, their bytes in the 5-byte real
// format, the errors they report, and the negation of a real in that format.
#include <gtest/gtest.h>

#include <cmath>

#include "compiler/lexer/literals.h"
#include "runtime/errors.h"
#include "tests/support/source_fixture.h"
#include "tests/support/program_run.h"

namespace {

using Tokens = std::vector<std::string>;

// Members after tokens have defaults, so a row can stop early: without realLit the bytes go
// unchecked, while without errors none may be reported.
struct LiteralCase {
  std::string source;
  Tokens tokens;
  std::string realLit = "";  // RealLit's first five bytes after the last token, when set
  std::vector<int> errors = {};
  bool tooBig = false;  // "EXPONENT TOO BIG" is written once
};

const char kTooBig[] = "EXPONENT TOO BIG\r\n";

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void PrintTo(const LiteralCase& c, std::ostream* os) { *os << Visible(c.source); }

// Each row of a table of sources is its own case.
class ScannedLiterals : public testing::TestWithParam<LiteralCase> {};
TEST_P(ScannedLiterals, AreTheirTokens) {
  const LiteralCase& c = GetParam();
  SourceRun run = RunSource({.files = {{"MAIN.MRV", c.source}}, .reader = ReadTokensKeepRealLit});
  // Numbered errors do not end the run: rows that expect error 6 or 31 still finish with status 0
  // and deliver their tokens.
  EXPECT_EQ(run.status, 0) << Visible(run.console);
  EXPECT_EQ(run.tokens, c.tokens);
  EXPECT_EQ(run.errors, c.errors);
  if (!c.realLit.empty()) {
    EXPECT_EQ(run.chars, c.realLit + " 00 00 00");
  }
  EXPECT_EQ(CountOf(run.console, kTooBig), c.tooBig ? 1u : 0u) << Visible(run.console);
}

// The first byte is the binary exponent plus 128, the other four a two's complement mantissa in
// which 40 00 00 00 is 1. So 1000 = 1.953125 x 2^9 gives 89 and 7D 00 00 00. Zero is written 80 00
// 00 00 00.
const LiteralCase kDecimalIntegersAreWordsAndStillLeaveTheirReal[] = {
      {"32767", {Int(0x7FFF)}, "8E 7F FF 00 00"},
      {"32768", {Int(0x8000)}, "8F 40 00 00 00"},
      {"65535", {Int(0xFFFF)}, "8F 7F FF 80 00"},
      {"1_000", {Int(1000)}, "89 7D 00 00 00"},
      {"1__2_", {Int(12)}},
      {"1", {Int(1)}, "80 40 00 00 00"},
      {"0", {Int(0)}, "80 00 00 00 00"},
};
INSTANTIATE_TEST_SUITE_P(DecimalIntegersAreWordsAndStillLeaveTheirReal, ScannedLiterals,
                         testing::ValuesIn(kDecimalIntegersAreWordsAndStillLeaveTheirReal));

// Above 65535 the word keeps the first digits that fit, plus one, and the literal is
// reported once.
std::vector<LiteralCase> DecimalIntegersAbove65535AreOutOfRangeCases() {
  // The digit that first passes 65535 still enters the word, modulo 65536, and later ones do not:
  // 1234567 stops at 123456, and 123456 - 65536 = 57920. The real takes all the digits; 10^39 lies
  // above 2^128 and becomes the largest value, with the message.
  std::string forty = "1" + std::string(39, '0');
  return {
      {"65536", {Int(0)}, "90 40 00 00 00", {6}},
      {"1234567", {Int(57920)}, "94 4B 5A 1C 00", {6}},
      {forty, {Int(34464)}, "FF 7F FF FF FF", {6}, true},
  };
}
INSTANTIATE_TEST_SUITE_P(DecimalIntegersAbove65535AreOutOfRange, ScannedLiterals,
                         testing::ValuesIn(DecimalIntegersAbove65535AreOutOfRangeCases()));

// Bits below the mantissa are cut, not rounded: 0.01 = 1.28 x 2^-7, and 1.28 x 2^30 =
// 1374389534.72 is kept as 51 EB 85 1E. In an exponent a plus may follow the minus.
const LiteralCase kRealsAreTruncatedIntoTheTargetFormat[] = {
      {"1.", {Real("80 40 00 00 00")}},
      {"1.0", {Real("80 40 00 00 00")}},
      {"1E0", {Real("80 40 00 00 00")}},
      {".5", {Real("7F 40 00 00 00")}},
      {".", {Real("80 00 00 00 00")}},
      {"0.1", {Real("7C 66 66 66 66")}},
      {"10.0", {Real("83 50 00 00 00")}},
      {"1.5", {Real("80 60 00 00 00")}},
      {"1_2.5_0E_1", {Real("86 7D 00 00 00")}},
      {"1E2 1E+2", {Real("86 64 00 00 00"), Real("86 64 00 00 00")}},
      {"1E-2 1E-+2", {Real("79 51 EB 85 1E"), Real("79 51 EB 85 1E")}},
};
INSTANTIATE_TEST_SUITE_P(RealsAreTruncatedIntoTheTargetFormat, ScannedLiterals,
                         testing::ValuesIn(kRealsAreTruncatedIntoTheTargetFormat));

// The small e ends the number and, as a one-letter word, takes the 2 with it: 65 in the low byte,
// 32 in the high one. After a capital E without a digit the mantissa stands, here 1.0. In 1E+-2
// the plus is consumed but the minus is not, so - and 2 are tokens of their own.
const LiteralCase kTheExponentNeedsACapitalEAndADigit[] = {
      {"1e2", {Int(1), Sym(0x3265)}, "80 40 00 00 00"},
      {"1E;", {Real("80 40 00 00 00"), Sym(';')}, "", {31}},
      {"1E+-2", {Real("80 40 00 00 00"), Sym('-'), Int(2)}, "", {31}},
};
INSTANTIATE_TEST_SUITE_P(TheExponentNeedsACapitalEAndADigit, ScannedLiterals,
                         testing::ValuesIn(kTheExponentNeedsACapitalEAndADigit));

// Out of the format's range: zero when too small, the largest positive value when too
// big; the message is no numbered error.
const LiteralCase kRealsOutOfTheFormatsRangeSayExponentTooBig[] = {
      {"1E39", {Real("FF 7F FF FF FF")}, "", {}, true},
      {"1E-39", {Real("80 00 00 00 00")}, "", {}, true},
};
INSTANTIATE_TEST_SUITE_P(RealsOutOfTheFormatsRangeSayExponentTooBig, ScannedLiterals,
                         testing::ValuesIn(kRealsOutOfTheFormatsRangeSayExponentTooBig));

// Leading zeros do not count. Each digit from the fifth significant one on reports error 6 and
// pushes the highest out, so $123456 keeps 3456 and reports twice. The last row shows that a
// hexadecimal literal leaves RealLit as the 1.5 set it.
const LiteralCase kHexadecimalLiteralsTakeFourSignificantDigits[] = {
      {"$FFFF", {Int(0xFFFF)}},
      {"$_f_F", {Int(0xFF)}},
      {"$0001234", {Int(0x1234)}},
      {"$10000", {Int(0)}, "", {6}},
      {"$123456", {Int(0x3456)}, "", {6, 6}},
      {"$G", {Int(0), Name("G")}, "", {31}},
      {"1.5 $10", {Real("80 60 00 00 00"), Int(0x10)}, "80 60 00 00 00"},
};
INSTANTIATE_TEST_SUITE_P(HexadecimalLiteralsTakeFourSignificantDigits, ScannedLiterals,
                         testing::ValuesIn(kHexadecimalLiteralsTakeFourSignificantDigits));

const LiteralCase kACharacterLiteralTakesAnyCharacterAsItStands[] = {
      {"^A", {Int(65)}},
      {"^^", {Int(94)}},
      {"^ ", {Int(32)}},
      {"^\\1", {Int(92), Int(1)}},
      {"^\xFF", {Int(0xFF)}},
};
INSTANTIATE_TEST_SUITE_P(ACharacterLiteralTakesAnyCharacterAsItStands, ScannedLiterals,
                         testing::ValuesIn(kACharacterLiteralTakesAnyCharacterAsItStands));

// The host double's own limits end the run while the literal is accumulated or scaled.
struct HostCase {
  std::string source, report;
};
void PrintTo(const HostCase& c, std::ostream* os) { *os << c.source.substr(0, 12); }

class HostReals : public testing::TestWithParam<HostCase> {};
TEST_P(HostReals, OverflowAndUnderflowAreRuntimeErrors) {
  const HostCase& c = GetParam();
  SourceRun run = RunSource({.files = {{"MAIN.MRV", c.source}}, .reader = ReadTokens});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Visible(run.console), Visible(c.report));
}

// A double ends near 1.8 x 10^308, which 1E400 and the 400 nines pass; 1E-400 is below the
// smallest nonzero double. 1E39 still fits a double, so it only draws the message.
const HostCase kHostCases[] = {
    {"1E400", "\x07\r\nERROR 7: OVERFLOW \r\n"},
    {std::string(400, '9'), "\x07\r\nERROR 7: OVERFLOW \r\n"},
    {"1E-400", "\x07\r\nERROR 8: UNDERFLOW \r\n"},
};
INSTANTIATE_TEST_SUITE_P(Literals, HostReals, testing::ValuesIn(kHostCases));

std::string RealLitFive() { return RealLitText().substr(0, 14); }

// Needs all eight bytes in the text: byte i starts at character 3 * i, and with only five bytes
// substr would throw at the sixth.
void SetRealLit(const std::string& bytes) {
  for (int i = 0; i < 8; ++i) RealLit[i] = static_cast<uint8_t>(std::stoul(bytes.substr(3 * i, 2), nullptr, 16));
}

struct NegateCase {
  std::string before, after;
};

const std::vector<NegateCase> kNegateCases = {
    {"80 40 00 00 00 00 00 00", "7F 80 00 00 00"},  // 1.0 and -1.0
    {"7F 80 00 00 00 00 00 00", "80 40 00 00 00"},
    {"80 00 00 00 00 00 00 00", "80 00 00 00 00"},  // zero stays zero
    {"83 50 00 00 00 00 00 00", "83 B0 00 00 00"},
    {"7C 66 66 66 66 00 00 00", "7C 99 99 99 9A"},
    {"00 80 00 00 00 00 00 00", "01 40 00 00 00"},
    {"FF 80 00 00 00 00 00 00", "FF 7F FF FF FF"},  // 2^128 is too big
    {"00 40 00 00 00 00 00 00", "80 00 00 00 00"},  // -2^-128 is too small
};

TEST(Literals, NegateRealLitKeepsTheMantissaNormalised) {
  SourceRun run = RunSource({.files = {{"MAIN.MRV", ""}}, .reader = [] {
    for (const auto& c : kNegateCases) {
      SetRealLit(c.before);
      NegateRealLit();
      Recorded().tokens.push_back(RealLitText());
    }
  }});
  // An early end of the run would leave tokens out, and the loop below indexes them by row.
  ASSERT_EQ(run.tokens.size(), kNegateCases.size());
  for (size_t i = 0; i < kNegateCases.size(); ++i)
    EXPECT_EQ(run.tokens[i], kNegateCases[i].after + " 00 00 00") << kNegateCases[i].before;
  // Unlike ConvertRealLit, the negation replaces a result out of range without a message.
  EXPECT_EQ(run.console, "");
}

struct ConvertCase {
  double value;
  std::string bytes;
};

// The last three rows are out of range; -2^200 becomes FF 80 00 00 00, which is -2 x 2^127, the
// most negative value. The double just under 2^128 is still in range, since its extra bits are
// only cut.
const std::vector<ConvertCase> kConvertCases = {
    {0.0, "80 00 00 00 00"},
    {std::ldexp(1.0, 127), "FF 40 00 00 00"},
    {std::ldexp(2.0 - std::ldexp(1.0, -52), 127), "FF 7F FF FF FF"},
    {std::ldexp(1.0, -128), "00 40 00 00 00"},
    {-1.0, "7F 80 00 00 00"},
    {std::ldexp(1.0, 128), "FF 7F FF FF FF"},
    {std::ldexp(1.0, -129), "80 00 00 00 00"},
    {-std::ldexp(1.0, 200), "FF 80 00 00 00"},
};

TEST(Literals, ConvertRealLitAtTheEdgesOfTheFormat) {
  SourceRun run = RunSource({.files = {{"MAIN.MRV", ""}}, .reader = [] {
    for (const auto& c : kConvertCases) {
      ConvertRealLit(c.value);
      Recorded().tokens.push_back(RealLitFive());
    }
  }});
  ASSERT_EQ(run.tokens.size(), kConvertCases.size());
  for (size_t i = 0; i < kConvertCases.size(); ++i)
    EXPECT_EQ(run.tokens[i], kConvertCases[i].bytes) << kConvertCases[i].value;
  // One message for each of the last three rows; another row out of range needs one more.
  EXPECT_EQ(run.console, std::string(kTooBig) + kTooBig + kTooBig);
}

}  // namespace
