// Expressions: the nine precedence levels, the typing rules with the moments of their
// errors, the conditional expression and its fix-ups, folding by the emitter, and the
// bound on nesting.
#include "compiler/expressions/expressions.h"

#include <gtest/gtest.h>

#include "zrc/opcodes.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/symbol_table.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/program_run.h"

namespace {

// Integer globals at odd offsets load as LODS 0x80 + offset; reals load with LODR.
CompileSetup Globals() {
  // A, B and D load as 85, 87 and 89, X and Y as 2A000B and 2A000D, so the expected code shows
  // which operand is loaded when. A small integer constant n is the single byte 41 + n, for
  // example 44 for 3.
  return {.names = {{"A", SK_INT_VAR, 0, 5},
                    {"B", SK_INT_VAR, 0, 7},
                    {"D", SK_INT_VAR, 0, 9},
                    {"X", SK_REAL_VAR, 0, 11},
                    {"Y", SK_REAL_VAR, 0, 13}}};
}

class Expressions : public testing::TestWithParam<PieceCase> {};
// The four tables below run through this body with the symbols of Globals. Where a row has errors,
// .zrc ends at the first of them while .locationCounter goes on: 1 + 2.0 counts 1 for the integer,
// 6 for the real and 1 for the sum, 8 in all, though the sum is not written.
TEST_P(Expressions, CompileToTheirCode) { ExpectPiece(GetParam(), Globals()); }

// Operands come before their operator in the code, so the order of the opcodes shows the grouping.
// A * B << D gives 85 87 89 3E 0F, the shift 3E before the product 0F; with the product binding
// tighter it would be 85 87 0F 89 3E.
const PieceCase kPrecedence[] = {
    {.name = "shift binds tighter than product",
     .source = "A * B << D",
     .zrc = ";0000 85 87 89 3E 0F"},
    {.name = "not is looser than a relation", .source = "~A = B", .zrc = ";0000 85 87 12 1C"},
    {.name = "not is tighter than and", .source = "not A & B", .zrc = ";0000 85 1C 87 1B"},
    {.name = "and is tighter than or", .source = "A ! B & D", .zrc = ";0000 85 87 89 1B 1A"},
    {.name = "relation is tighter than and", .source = "A & B = D", .zrc = ";0000 85 87 89 12 1B"},
    {.name = "shift is tighter than exclusive or",
     .source = "A | B >> D",
     .zrc = ";0000 85 87 89 3F 1D"},
    {.name = "sum is tighter than a relation",
     .source = "A < B + D",
     .zrc = ";0000 85 87 89 0D 17"},
    {.name = "product before sum", .source = "A + B * D / A", .zrc = ";0000 85 87 89 0F 85 10 0D"},
    {.name = "sums run left to right", .source = "A - B - D", .zrc = ";0000 85 87 0E 89 0E"},
    {.name = "prefix minus belongs to the factor", .source = "-A * B", .zrc = ";0000 85 11 87 0F"},
    {.name = "prefix minus before a shift", .source = "-A << 2", .zrc = ";0000 85 11 43 3E"},
    {.name = "prefix plus emits nothing", .source = "+A", .zrc = ";0000 85"},
    {.name = "two negations", .source = "- - A", .zrc = ";0000 85 11 11", .optimize = false},
    {.name = "signs nest", .source = "+ - + -A", .zrc = ";0000 85 11 11", .optimize = false},
    {.name = "the optimiser drops a pair of negations",
     .source = "- - A",
     .zrc = ";0000 85 11",
     .locationCounter = 1},
    {.name = "a second shift ends the expression",
     .source = "A << B << D",
     .zrc = ";0000 85 87 3E",
     .nextToken = TK_SHL},
    {.name = "a second relation ends the expression",
     .source = "A = B = D",
     .zrc = ";0000 85 87 12",
     .nextToken = '='},
};
// Shifts and relations take one operator and do not chain: the expression returns with the second
// one as the current token, which .nextToken checks. In the optimiser's row the first 11 is
// already written when the second minus cancels it, so it stays in .zrc and only the location
// counter goes back to 1.
INSTANTIATE_TEST_SUITE_P(Precedence, Expressions, testing::ValuesIn(kPrecedence));

// Each real opcode here lies hex 20 above its integer counterpart, such as 12 and 32 for = or 0D
// and 2D for +. A relation between reals still yields an integer.
const PieceCase kTypes[] = {
    {.name = "integer =", .source = "A = B", .zrc = ";0000 85 87 12"},
    {.name = "integer #", .source = "A # B", .zrc = ";0000 85 87 13"},
    {.name = "integer >=", .source = "A >= B", .zrc = ";0000 85 87 14"},
    {.name = "integer >", .source = "A > B", .zrc = ";0000 85 87 15"},
    {.name = "integer <=", .source = "A <= B", .zrc = ";0000 85 87 16"},
    {.name = "integer <", .source = "A < B", .zrc = ";0000 85 87 17"},
    {.name = "real =", .source = "X = Y", .zrc = ";0000 2A000B 2A000D 32"},
    {.name = "real #", .source = "X # Y", .zrc = ";0000 2A000B 2A000D 33"},
    {.name = "real >=", .source = "X >= Y", .zrc = ";0000 2A000B 2A000D 34"},
    {.name = "real >", .source = "X > Y", .zrc = ";0000 2A000B 2A000D 35"},
    {.name = "real <=", .source = "X <= Y", .zrc = ";0000 2A000B 2A000D 36"},
    {.name = "real <", .source = "X < Y", .zrc = ";0000 2A000B 2A000D 37"},
    {.name = "a real comparison is an integer",
     .source = "1.5 = 1.5",
     .zrc = ";0000 2C8060000000 2C8060000000 32"},
    {.name = "real sum and product",
     .source = "X + Y * X",
     .zrc = ";0000 2A000B 2A000D 2A000B 2F 2D",
     .type = TYPE_REAL},
    {.name = "real difference and quotient",
     .source = "X - Y / X",
     .zrc = ";0000 2A000B 2A000D 2A000B 30 2E",
     .type = TYPE_REAL},
    {.name = "real negation", .source = "-X", .zrc = ";0000 2A000B 31", .type = TYPE_REAL},
    {.name = "mixed sum",
     .source = "1 + 2.0",
     .zrc = ";0000 42 2C8140000000",
     .type = TYPE_REAL,
     .errors = {{"1 + 2.0", 46}},
     .locationCounter = 8},
    {.name = "mixed relation",
     .source = "2.0 < 3",
     .zrc = ";0000 2C8140000000 44",
     .errors = {{"2.0 < 3", 46}},
     .locationCounter = 8},
    {.name = "each further operand against the first of the chain",
     .source = "1 + 2.0 + 3",
     .zrc = ";0000 42 2C8140000000",
     .errors = {{"1 + 2.0 + ", 46}},
     .locationCounter = 10},
    {.name = "real left of or, seen at the operator",
     .source = "2.0 ! 1",
     .zrc = ";0000 2C8140000000",
     .errors = {{"2.0 ! ", 47}},
     .locationCounter = 8},
    {.name = "real right of and, seen after it",
     .source = "1 & 2.0",
     .zrc = ";0000 42 2C8140000000",
     .errors = {{"1 & 2.0", 47}},
     .locationCounter = 8},
    {.name = "real left of and",
     .source = "2.0 & 1",
     .zrc = ";0000 2C8140000000",
     .errors = {{"2.0 & ", 47}},
     .locationCounter = 8},
    {.name = "both operands of or",
     .source = "X ! X",
     .zrc = ";0000 2A000B",
     .errors = {{"X ! ", 47}, {"X ! X", 47}},
     .locationCounter = 7},
    {.name = "complement of a real",
     .source = "~2.0",
     .zrc = ";0000 2C8140000000",
     .errors = {{"~2.0", 47}},
     .locationCounter = 7},
    {.name = "shift of a real",
     .source = "1.0 << 2",
     .zrc = ";0000 2C8040000000",
     .errors = {{"1.0 << ", 47}},
     .locationCounter = 8},
    {.name = "missing closing parenthesis",
     .source = "(A + B",
     .zrc = ";0000 85 87 0D",
     .errors = {{"(A + B", 44}},
     .locationCounter = 3},
};
// The source text in an error row ends where the report comes. Integer-only operators check the
// left operand on meeting the operator and the right one after reading it, so X ! X is reported
// twice. In a chain of sums each operand is held against the first: in 1 + 2.0 + 3 only 2.0 is
// reported, unlike in a table, where each element is held against the one before.
INSTANTIATE_TEST_SUITE_P(Types, Expressions, testing::ValuesIn(kTypes));

// Condition, JPF to the second value, first value, JMP to the end, second value; each
// fix-up patches the address field one byte after its jump.
const PieceCase kConditional[] = {
    {.name = "in parentheses as an operand",
     .source = "(if D then 1 else 2) + 3",
     .zrc = ";0000 89 08*0000 42 07*0000 ^0002 43 ^0006 44 0D"},
    {.name = "a constant condition keeps its jump",
     .source = "if 1 then 2 else 3",
     .zrc = ";0000 42 08*0000 43 07*0000 ^0002 44 ^0006"},
    {.name = "the second value reaches as far as it can",
     .source = "if D then 1 else 2 ! 4",
     .zrc = ";0000 89 08*0000 42 07*0000 ^0002 43 45 ;0008 47 ^0006"},
    {.name = "real values",
     .source = "if D then X else Y",
     .zrc = ";0000 89 08*0000 2A000B 07*0000 ^0002 2A000D ^0008",
     .type = TYPE_REAL},
    {.name = "a real condition is not tested",
     .source = "if X then 1 else 2",
     .zrc = ";0000 2A000B 08*0000 42 07*0000 ^0004 43 ^0008"},
    {.name = "values of two types",
     .source = "if D then 1 else 2.0",
     .zrc = ";0000 89 08*0000 42 07*0000 ^0002 2C8140000000",
     .type = TYPE_REAL,
     .errors = {{"if D then 1 else 2.0", 46}},
     .locationCounter = 14},
    {.name = "then missing",
     .source = "if D than 1 else 2",
     .zrc = ";0000 89 08*0000",
     .errors = {{"if D than ", 22}},
     .locationCounter = 9},
    {.name = "else missing",
     .source = "if D then 1 elze 2",
     .zrc = ";0000 89 08*0000 42",
     .errors = {{"if D then 1 elze ", 30}},
     .locationCounter = 9},
    {.name = "if after an operator is an illegal factor",
     .source = "3 + if D then 1 else 2",
     .zrc = ";0000 44",
     .errors = {{"3 + if ", 26}},
     .locationCounter = 2,
     .nextClass = TC_NAME},
};
// In the first row D is at 0000, the JPF at 0001 with its address at 0002, the value 1 at 0004 and
// the JMP at 0005 with its address at 0006. ^0002 comes at 0008, where the second value starts,
// and ^0006 at 0009 behind it. In the third row 2 ! 4 is folded to 6 at 0008 before the last
// fix-up, so the whole or belongs to the second value. With then or else misspelt, the rest is
// still counted as if the word were right: 9 bytes.
INSTANTIATE_TEST_SUITE_P(Conditional, Expressions, testing::ValuesIn(kConditional));

// Every operator is emitted; the emitter folds constant operands back into one push,
// reaching back over two instructions only.
const PieceCase kFolding[] = {
    {.name = "sum of two constants",
     .source = "2 + 3",
     .zrc = ";0000 43 44 ;0000 46",
     .locationCounter = 1},
    {.name = "the shift is folded before the product",
     .source = "2 * 3 << 1",
     .zrc = ";0000 43 44 42 ;0001 47 0F"},
    {.name = "negated constant", .source = "-(5)", .zrc = ";0000 46 ;0000 24FB"},
    {.name = "nothing is folded with optimisation off",
     .source = "2 + 3",
     .zrc = ";0000 43 44 0D",
     .optimize = false},
};
// For 2 + 3 the pushes 43 and 44 are written first, then the location returns to 0000 and 46, the
// push of 5, replaces them. In 2 * 3 << 1 the shift becomes 47 at 0001, but the product stays as
// 0F. A negative constant does not fit the one-byte push, so -(5) becomes 24 FB.
INSTANTIATE_TEST_SUITE_P(Folding, Expressions, testing::ValuesIn(kFolding));

// Deep nesting ends the run with the runtime's out-of-memory report, not a crash;
// plain repetition that does not nest is no limit.
TEST(ExpressionNesting, IsBounded) {
  const std::string outOfMemory = "\x07\r\nERROR 2: OUT OF MEMORY \r\n";
  // Each opener nests by its own route: parenthesis, sign, complement, table and condition. The
  // missing closers do not matter, because the bound is met before the 1 is reached.
  for (std::string opener : {"(", "-", "~", "[", "if "}) {
    CompileResult r = RunCompilePiece({.source = Repeat(opener, 5000) + "1"});
    EXPECT_EQ(r.status, 1) << opener;
    EXPECT_EQ(Visible(r.console), Visible(outOfMemory)) << opener;
  }
  // A depth of 200 has to stay within the bound, and parentheses emit nothing, so only the push of
  // 1 is left.
  CompileResult deep = RunCompilePiece({.source = Repeat("(", 200) + "1" + Repeat(")", 200)});
  EXPECT_EQ(Visible(deep.zrc), Visible(ZrcLines(";0000 42")));
  // A prefix plus must be taken without nesting; if each one went a level deeper, 5000 of them
  // would run out of memory just as the minus signs above do.
  CompileResult plus = RunCompilePiece({.source = Repeat("+", 5000) + "1"});
  EXPECT_EQ(Visible(plus.zrc), Visible(ZrcLines(";0000 42")));
  EXPECT_EQ(plus.console, "");
}

}  // namespace
