// Literals: signed constants, double-quoted strings with their marked last byte,
// packed strings word by word, and tables with nested data written first.
#include "compiler/expressions/constants.h"

#include <gtest/gtest.h>

#include <cctype>

#include "compiler/expressions/expressions.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/symbol_table.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/program_run.h"

namespace {

// The symbols that the rows refer to. N is the constant 5, and R has the bytes 80 40 00 00 00, the
// same that 1.0 compiles to. A is a variable, so ReadConstant has to refuse it, and Z is not
// declared at all.
CompileSetup Names() {
  return {.names = {{"A", SK_INT_VAR, 0, 5}, {"N", SK_INT_CONST, 0, 5}, {"R", SK_REAL_CONST, 0, 0}},
          .realConsts = {{0x80, 0x40, 0, 0, 0}}};
}

class Literals : public testing::TestWithParam<PieceCase> {};
// One body runs the string, packed string and table rows alike. In .zrc, ;hhhh gives the location
// of the bytes after it and ^hhhh the address field that a fix-up patches. After an error the rows
// expect no further code, while the location counter still counts what would have been written.
TEST_P(Literals, CompileToTheirData) { ExpectPiece(GetParam(), Names()); }

// A JSR over the text, the text, its last byte again with bit 7 set, and the fix-up
// that makes the JSR land after the text.
const PieceCase kStrings[] = {
    {.name = "one character",
     .source = "\"A\"",
     .zrc = ";0000 26*0000 ;0003 41 ;0003 C1 ;0004 ^0001"},
    {.name = "no case folding",
     .source = "\"aB\"",
     .zrc = ";0000 26*0000 ;0003 61 42 ;0004 C2 ;0005 ^0001"},
    {.name = "empty string", .source = "\"\"", .zrc = ";0000 26*0000 ;0003 80 ;0004 ^0001"},
    {.name = "escapes and a backslash",
     .source = "\"^\"x^^\\\"",
     .zrc = ";0000 26*0000 ;0003 22 78 5E 5C ;0006 DC ;0007 ^0001"},
    {.name = "a line end is text",
     .source = "\"A\r\nB\"",
     .zrc = ";0000 26*0000 ;0003 41 0D 0A 42 ;0006 C2 ;0007 ^0001"},
    {.name = "bit 7 already set",
     .source = "\"\xE9\"",
     .zrc = ";0000 26*0000 ;0003 E9 ;0003 E9 ;0004 ^0001"},
    {.name = "a string's address is an integer",
     .source = "\"A\" + 0",
     .zrc = ";0000 26*0000 ;0003 41 ;0003 C1 ;0004 ^0001 41",
     .locationCounter = 4},
};
// In the first row 41 goes to 0003, then the location returns to 0003 and C1, which is 41 with bit
// 7 set, replaces it. An empty string has no byte to mark and gets a lone 80. In the last row the
// push of 0 is written at 0004 and taken back together with the addition, so the location counter
// ends at 4.
INSTANTIATE_TEST_SUITE_P(Strings, Literals, testing::ValuesIn(kStrings));

// Words of three codes c1 + 40 c2 + 1600 c3, low byte first, after the JSR at 0000.
const PieceCase kPackedStrings[] = {
    // 17, 37, 18 | 39
    {.name = "Hi", .source = "'Hi'", .zrc = ";0000 26*0000 ;0003 5976 2700 ;0007 ^0001"},
    // 10, 38, 31 | 39
    {.name = "AAAA", .source = "'AAAA'", .zrc = ";0000 26*0000 ;0003 BAC7 2700 ;0007 ^0001"},
    // 10, 10, 39
    {.name = "AA", .source = "'AA'", .zrc = ";0000 26*0000 ;0003 5AF5 ;0005 ^0001"},
    // 36, 38, 30 | 39
    {.name = "only spaces", .source = "'   '", .zrc = ";0000 26*0000 ;0003 94C1 2700 ;0007 ^0001"},
    // 36, 39
    {.name = "one space", .source = "' '", .zrc = ";0000 26*0000 ;0003 3C06 ;0005 ^0001"},
    {.name = "empty", .source = "''", .zrc = ";0000 26*0000 ;0003 2700 ;0005 ^0001"},
    // 10, 38, 2 | 11, 39
    {.name = "tab", .source = "'A\tB'", .zrc = ";0000 26*0000 ;0003 7A12 2306 ;0007 ^0001"},
    // 10, 38, 38 | 39
    {.name = "eleven equal",
     .source = "'" + Repeat("A", 11) + "'",
     .zrc = ";0000 26*0000 ;0003 7AF3 2700 ;0007 ^0001"},
    // 10, 38, 38 | 10, 39
    {.name = "twelve equal",
     .source = "'" + Repeat("A", 12) + "'",
     .zrc = ";0000 26*0000 ;0003 7AF3 2206 ;0007 ^0001"},
    // 10, 36, 36 | 11, 39
    {.name = "two spaces", .source = "'A  B'", .zrc = ";0000 26*0000 ;0003 AAE6 2306 ;0007 ^0001"},
    // 37, 10, 37 | 1, 39
    {.name = "set switches", .source = "'a1'", .zrc = ";0000 26*0000 ;0003 F5E8 1906 ;0007 ^0001"},
    // 37, 10, 11 | 37, 12, 39
    {.name = "the set stays switched",
     .source = "'abC'",
     .zrc = ";0000 26*0000 ;0003 7546 C5F5 ;0007 ^0001"},
    // 37, 33, 6 | 34, 38, 7 | 39
    {.name = "set-1 punctuation and a special",
     .source = "'x,y!'",
     .zrc = ";0000 26*0000 ;0003 CD2A D231 2700 ;0009 ^0001"},
    // 37, 18, 29 | 1, 28, 39
    {.name = "escaped quote packs like any other",
     .source = "'it^'s'",
     .zrc = ";0000 26*0000 ;0003 35B8 21F8 ;0007 ^0001"},
    // 38, 7, 38 | 30, 39
    {.name = "repeated special",
     .source = "'!!!'",
     .zrc = ";0000 26*0000 ;0003 BEEE 3606 ;0007 ^0001"},
    // 38, 7, 38 | 7, 39
    {.name = "one repeat of a special",
     .source = "'!!'",
     .zrc = ";0000 26*0000 ;0003 BEEE 1F06 ;0007 ^0001"},
    // 10, 38, 20 | 11, 39
    {.name = "backslash is text",
     .source = "'A\\B'",
     .zrc = ";0000 26*0000 ;0003 FA82 2306 ;0007 ^0001"},
    // 38, 0, 38 | 6, 39
    {.name = "bell and carriage return",
     .source = "'\x07\x0D'",
     .zrc = ";0000 26*0000 ;0003 A6ED 1E06 ;0007 ^0001"},
    // 38, 28, 39
    {.name = "tilde", .source = "'~'", .zrc = ";0000 26*0000 ;0003 46F8 ;0005 ^0001"},
    // The rejected characters store nothing: only 10, 11, 39 remain.
    {.name = "a run of one illegal character",
     .source = "'A\x7F\x7F\x7F"
               "B'",
     .zrc = ";0000 26*0000 ;0003",
     .errors = {{"'A\x7F", 64}},
     .locationCounter = 5},
};
// 'Hi' gives 17 + 40 * 37 + 1600 * 18 = 30297, hex 7659, stored as 59 76; code 39 then ends the
// string. Code 37 switches between the two character sets, and 38 leads either a special character
// or a repeat. A repeat is coded as 28 plus the number of further copies, from 30 for two to 38
// for ten, so a run covers eleven equal characters and the twelfth is written anew. Just two equal
// characters are written twice.
INSTANTIATE_TEST_SUITE_P(PackedStrings, Literals, testing::ValuesIn(kPackedStrings));

TEST(PackedStrings, RejectCharactersThatCannotBePacked) {
  // Four of these are neighbours of characters that the rows above pack: 06 of 07, 0E of 0D, 1F of
  // the space and 7F of the tilde. 00, 80 and FF add the lowest byte and both ends of the upper
  // half.
  for (char c : {'\x00', '\x06', '\x0E', '\x1F', '\x7F', '\x80', '\xFF'}) {
    // Appending to a std::string keeps 00 as part of the source; a C string would end there.
    std::string opener = std::string("'") + c;
    // Through uint8_t, FF is named 255 and not -1 where char is signed. The string holds nothing
    // else, so only the word with the end code is counted after the JSR: 3 + 2 = 5.
    ExpectPiece({.name = "character " + std::to_string(static_cast<uint8_t>(c)),
                 .source = opener + "'",
                 .zrc = ";0000 26*0000 ;0003",
                 .errors = {{opener, 64}},
                 .locationCounter = 5},
                Names());
  }
}

// A JMP over the data, the data with nested parts first, the fix-up, and the push of
// the table's address: PUSHW for integers, PUSHR with three zero bytes for reals.
const PieceCase kTables[] = {
    {.name = "integers",
     .source = "[1, 2, 3]",
     .zrc = ";0000 07*0000 ;0003 0100 0200 0300 ;0009 ^0001 0B*0003"},
    {.name = "reals",
     .source = "[1.5, -2.0]",
     .zrc = ";0000 07*0000 ;0003 8060000000 8080000000 ;000D ^0001 2C*0003 000000",
     .type = TYPE_REAL},
    {.name = "two strings",
     .source = "[\"AB\", \"C\"]",
     .zrc = ";0000 07*0000 ;0003 41 42 ;0004 C2 ;0005 43 ;0005 C3 ;0006 *0003 *0005 "
            ";000A ^0001 0B*0006"},
    {.name = "nested integer tables",
     .source = "[[1, 2], [3, 4]]",
     .zrc = ";0000 07*0000 ;0003 0100 0200 ;0007 0300 0400 ;000B *0003 *0007 "
            ";000F ^0001 0B*000B"},
    {.name = "nested real tables",
     .source = "[[1.0], [2.0]]",
     .zrc = ";0000 07*0000 ;0003 8040000000 ;0008 8140000000 ;000D *0003 000000 *0008 000000 "
            ";0017 ^0001 2C*000D 000000",
     .type = TYPE_REAL},
    {.name = "signs",
     .source = "[-1, +2]",
     .zrc = ";0000 07*0000 ;0003 FFFF 0200 ;0007 ^0001 0B*0003"},
    {.name = "named constants",
     .source = "[N, -N]",
     .zrc = ";0000 07*0000 ;0003 0500 FBFF ;0007 ^0001 0B*0003"},
    {.name = "named real constants",
     .source = "[R, -R]",
     .zrc = ";0000 07*0000 ;0003 8040000000 7F80000000 ;000D ^0001 2C*0003 000000",
     .type = TYPE_REAL},
    {.name = "a string and a number",
     .source = "[\"A\", 1]",
     .zrc = ";0000 07*0000 ;0003 41 ;0003 C1 ;0004 *0003 0100 ;0008 ^0001 0B*0004"},
    {.name = "packed string element",
     .source = "['AA']",
     .zrc = ";0000 07*0000 ;0003 5AF5 ;0005 *0003 ;0007 ^0001 0B*0005"},
    {.name = "mixed elements, written as the last one's type",
     .source = "[1, 2.0]",
     .zrc = ";0000 07*0000",
     .type = TYPE_REAL,
     .errors = {{"[1, 2.0]", 46}},
     .locationCounter = 3 + 10 + 6},
    {.name = "each element against the one before",
     .source = "[1, 2.0, 3]",
     .zrc = ";0000 07*0000",
     .errors = {{"[1, 2.0, ", 46}, {"[1, 2.0, 3]", 46}},
     .locationCounter = 3 + 6 + 3},
    {.name = "missing closing bracket",
     .source = "[1, 2",
     .zrc = ";0000 07*0000",
     .errors = {{"[1, 2", 50}},
     .locationCounter = 3 + 4 + 3},
    {.name = "empty table",
     .source = "[]",
     .zrc = ";0000 07*0000",
     .type = NOT_CHECKED,
     .errors = {{"[]", 42}, {"[]", 50}},
     .locationCounter = 3 + 2 + 3},
};
// The location counters are sums of jump, data and push. In [1, 2.0] the last element makes the
// table real: 3 for the JMP, two elements of 5 bytes, 6 for PUSHR. In [1, 2.0, 3] the type changes
// twice, hence two errors, but it ends as three integers of 2 bytes and a PUSHW of 3. Among reals,
// a nested table's address is filled up with three zero bytes to the same 5. An empty table still
// counts one element of 2 bytes.
INSTANTIATE_TEST_SUITE_P(Tables, Literals, testing::ValuesIn(kTables));

// The end of the file inside either kind of string ends the run after the report.
TEST(StringLiterals, EndOfFileInsideEndsTheRun) {
  // Each kind of string breaks off once after a plain character and once after ^, where the
  // escaped character is still to come.
  for (std::string source : {"\"AB", "\"A^", "'AB", "'A^"}) {
    CompileResult r = RunCompilePiece({.source = source});
    EXPECT_EQ(r.status, 1) << source;
    EXPECT_EQ(Visible(r.console), Visible(ErrorTranscript({{source, 63}}))) << source;
    // Status 1 tells only that the run failed; the token class 0xFFFF tells that it ended before
    // the expression came back.
    EXPECT_EQ(r.tokenClass, 0xFFFF) << "the expression never returned";
  }
}

// An input for ReadConstant and the constant it has to leave behind. The type decides whether
// value or real is compared, so the other one may stay empty or 0.
struct ConstantCase {
  std::string source;
  uint16_t type;
  uint16_t value;                  // integers
  std::vector<uint8_t> real = {};  // reals
  std::vector<ExpectedError> errors = {};
};
// GoogleTest finds this overload through the argument's namespace and shows the source text for a
// failing row; otherwise it would print the struct as raw bytes.
void PrintTo(const ConstantCase& c, std::ostream* os) { *os << c.source; }

// At most one "+", then at most one "-"; the constant stays the current token.

class TakesOneSignOfEach : public testing::TestWithParam<ConstantCase> {};
TEST_P(TakesOneSignOfEach, Holds) {
  const ConstantCase& c = GetParam();
  CompileSetup setup = Names();
  setup.source = c.source;
  CompileResult r = RunCompilePiece(setup, ReadConstant);
  EXPECT_EQ(r.zrc, "") << "nothing is emitted";
  EXPECT_EQ(Visible(r.console), Visible(ErrorTranscript(c.errors)));
  // Rows with errors stop here, which is why their type is NOT_CHECKED and their value just 0.
  if (!c.errors.empty()) return;
  EXPECT_EQ(r.exprType, c.type);
  if (c.type == TYPE_INT) {
    EXPECT_EQ(r.tokenValue, c.value);
  } else {
    EXPECT_EQ(r.realLit, c.real);
  }
  // The last character tells a named constant from a literal: N and -R end in a letter, 5 and +0.5
  // in a digit. A new row has to keep to this for the token class below to come out right.
  const bool named = std::isalpha(static_cast<unsigned char>(c.source.back()));
  EXPECT_EQ(r.tokenClass, named                ? TC_NAME
                          : c.type == TYPE_INT ? TC_INT
                                               : TC_REAL)
      << "the constant is still current";
}
// FFFB is -5 as a 16-bit word, 65536 - 5 = 65531. Negating a real can change its first two bytes:
// R is 80 40, -R is 7F 80. A variable, an undeclared name and a parenthesis all get the same error
// as a wrong order of signs.
const ConstantCase kTakesOneSignOfEachRows[] = {
    {"5", TYPE_INT, 5},
    {"-5", TYPE_INT, 0xFFFB},
    {"+-5", TYPE_INT, 0xFFFB},
    {"+5", TYPE_INT, 5},
    {"-2.0", TYPE_REAL, 0, {0x80, 0x80, 0, 0, 0}},
    {"+0.5", TYPE_REAL, 0, {0x7F, 0x40, 0, 0, 0}},
    {"N", TYPE_INT, 5},
    {"-N", TYPE_INT, 0xFFFB},
    {"R", TYPE_REAL, 0, {0x80, 0x40, 0, 0, 0}},
    {"-R", TYPE_REAL, 0, {0x7F, 0x80, 0, 0, 0}},
    {"-+5", NOT_CHECKED, 0, {}, {{"-+5", 42}}},
    {"--5", NOT_CHECKED, 0, {}, {{"--5", 42}}},
    {"A", NOT_CHECKED, 0, {}, {{"A", 42}}},
    {"Z", NOT_CHECKED, 0, {}, {{"Z", 42}}},
    {"(", NOT_CHECKED, 0, {}, {{"(", 42}}},
};
INSTANTIATE_TEST_SUITE_P(ReadConstant, TakesOneSignOfEach,
                         testing::ValuesIn(kTakesOneSignOfEachRows));

// The elements of a table and of the tables around it are collected in one fixed pool
// of 4096; more at once is running out of memory.
TEST(TableLiterals, CollectAtMost4096ElementsAtOnce) {
  // Exactly at the limit the table still compiles: 3 bytes of JMP, 4096 integers of 2 bytes and 3
  // bytes of PUSHW, 8198 in all.
  CompileResult full = RunCompilePiece({.source = "[" + Repeat("7", 4096, ",") + "]"});
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(full.console, "");
  EXPECT_EQ(full.locationCounter, 3 + 2 * 4096 + 3);
  const std::string outOfMemory = "\x07\r\nERROR 2: OUT OF MEMORY \r\n";
  // Both sources go one past the pool. In the second, the 4000 outer elements are still held while
  // the inner table collects its 97, which makes 4097.
  for (std::string source : {"[" + Repeat("7", 4097, ",") + "]",
                             "[" + Repeat("7", 4000, ",") + ", [" + Repeat("7", 97, ",") + "]]"}) {
    CompileResult over = RunCompilePiece({.source = source});
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(Visible(over.console), Visible(outOfMemory));
  }
}

}  // namespace
