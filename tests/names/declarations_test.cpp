// Declarations compiled in-process: the entries they leave in the symbol table, the
// frame bytes they take, the real-constant table, the jump stubs they emit, and their
// errors with the console transcript.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zrc/opcodes.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/blocks.h"
#include "compiler/names/declarations.h"
#include "compiler/names/symbol_table.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/transcripts.h"

namespace {

// What a lookup must find for a name once the source has been compiled. Names are in upper case
// even where the source is not, since the scanner folds them.
struct Entry {
  std::string name;
  uint8_t kind;
  int value;  // ANY: not checked
};
// Lies outside the 16-bit values, so an expected -1 has to be written 0xFFFF to be checked, as for
// Y = -1.
constexpr int ANY = -1;

// Errors are listed in the order they are reported; a case without any must also reach the end of
// its source.
struct DeclarationCase {
  std::string name;
  std::string source;
  std::vector<Entry> entries;
  std::vector<Reported> errors;
  int frameSize = ANY;  // the global frame, which starts at 5
};

// The declaration routines advance these; RunDeclarations resets them inside the run, and the
// tests read them after it has returned.
uint16_t FrameSize, PendingCount;

// The declaration keywords of a block, each handed to its routine.
bool DeclareOne() {
  // A token that starts no declaration stops the loop in RunDeclarations and stays the current
  // one, so that a test can check it is the end of the source.
  if (TokenClass != TC_SYMBOL) return false;
  switch (Token) {
    case TK_INT: DeclareVariables(SK_INT_VAR, FrameSize); return true;
    // Variables of both types are entered with the same kind, so a lookup cannot tell them apart
    // by it.
    case TK_ADDR: case TK_CHAR: DeclareVariables(SK_ADDR_VAR, FrameSize); return true;
    case TK_REAL: DeclareVariables(SK_REAL_VAR, FrameSize); return true;
    case TK_CODE: DeclareCode(); return true;
    case TK_EXT: DeclareExt(); return true;
    case TK_DEFINE: DeclareDefine(); return true;
    case TK_FPROC: case TK_FFUNC: DeclareStubs(FORM_ADDRESS, PendingCount); return true;
    case TK_EPROC: case TK_EFUNC: DeclareStubs(FORM_ENTRY, PendingCount); return true;
    default: return false;
  }
}

// Compiles bare declarations with no block around them, one for each call of DeclareOne.
CompileResult RunDeclarations(const std::string& source) {
  return RunCompilePiece({.source = source}, [] {
    FrameSize = 5;
    PendingCount = 0;
    while (DeclareOne()) {}
  });
}

// A failed lookup keeps the level and value of the one before, so for a missing name only the kind
// tells the truth. Level 0 is the global one.
void ExpectEntry(const Entry& e) {
  SetCurrentName(e.name);
  LookupName();
  EXPECT_EQ(FoundKind, e.kind) << e.name;
  EXPECT_EQ(FoundLevel, 0) << e.name;
  if (e.value != ANY) {
    EXPECT_EQ(FoundValue, static_cast<uint16_t>(e.value)) << e.name;
  }
}

// A count of 2 gives "define R1 = 1.0, R2 = 1.0;", a single declaration whatever the count.
std::string RealDefines(int count) {
  std::string text = "define ";
  for (int i = 1; i <= count; ++i) text += (i > 1 ? ", R" : "R") + std::to_string(i) + " = 1.0";
  return text + ";";
}

void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << c.name; }

class Declared : public testing::TestWithParam<DeclarationCase> {};
// The table outlives the run, so names are looked up after it. The last token is checked just for
// cases without errors, since an error can stop the loop before the end.
TEST_P(Declared, EntriesAndErrors) {
  const DeclarationCase& c = GetParam();
  CompileResult r = RunDeclarations(c.source);
  EXPECT_EQ(Visible(r.console), Visible(TranscriptOf(c.errors)));
  for (const Entry& e : c.entries) ExpectEntry(e);
  if (c.frameSize != ANY) {
    EXPECT_EQ(FrameSize, c.frameSize);
  }
  if (c.errors.empty()) {
    EXPECT_EQ(r.tokenClass, TC_SYMBOL);
    EXPECT_EQ(r.token, TK_EOF) << "every declaration ends after its semicolon";
  }
}

// Ints and addresses take 2 bytes and reals 5, so the first case ends at 5 + 4 + 10 + 4 = 23. A
// name that was read is entered in spite of an error: X keeps 128, and Y the 16 bits of -1,
// 0xFFFF. In a define, B = 10 uses up no number, so D is 1; F = -10 is stored as 0xFFF6.
std::vector<DeclarationCase> DeclarationCases() {
  // One more than the table holds: R100 and R101 both end up with slot 99, the last of slots 0 to
  // 99.
  const std::string reals101 = RealDefines(101);
  return {
      {.name = "variables with and without commas",
       .source = "int A B; real R, S; addr P; char Q;",
       .entries = {{"A", SK_INT_VAR, 5}, {"B", SK_INT_VAR, 7}, {"R", SK_REAL_VAR, 9},
                   {"S", SK_REAL_VAR, 14}, {"P", SK_ADDR_VAR, 19}, {"Q", SK_ADDR_VAR, 21}},
       .frameSize = 23},
      {.name = "no name, no semicolon",
       .source = "int 5;",
       .errors = {{"int 5;", 45, "NAME EXPECTED BUT NOT FOUND"},
                  {"int 5;", 41, "\";\" EXPECTED BUT NOT FOUND"}},
       .frameSize = 5},
      {.name = "code", .source = "code Put = 8, NewLine = 9; code real Sqr = 3; code int Get = 2;",
       .entries = {{"PUT", SK_INTRINSIC, 8}, {"NEWLINE", SK_INTRINSIC, 9},
                   {"SQR", SK_REAL_INTRINSIC, 3}, {"GET", SK_INTRINSIC, 2}}},
      {.name = "code numbers out of range", .source = "code X = 128, Y = -1, Z = 127;",
       .entries = {{"X", SK_INTRINSIC, 128}, {"Y", SK_INTRINSIC, 0xFFFF}, {"Z", SK_INTRINSIC, 127}},
       .errors = {{"code X = 128,", 7, "NUMBER OUT OF RANGE"},
                  {"code X = 128, Y = -1,", 7, "NUMBER OUT OF RANGE"}}},
      {.name = "a real code number", .source = "code X = 1.5;",
       .entries = {{"X", SK_INTRINSIC, ANY}},
       .errors = {{"code X = 1.5;", 47, "INTEGER EXPECTED BUT NOT FOUND"}}},
      {.name = "a wrong token in place of =", .source = "code X : 5;",
       .entries = {{"X", SK_INTRINSIC, 5}},
       .errors = {{"code X : ", 40, "\"=\" EXPECTED BUT NOT FOUND"}}},
      {.name = "ext takes any address", .source = "ext Beep = $1000; ext real Fn = -2; ext int K = 40000;",
       .entries = {{"BEEP", SK_EXTERNAL, 0x1000}, {"FN", SK_REAL_EXTERNAL, 0xFFFE},
                   {"K", SK_EXTERNAL, 40000}}},
      {.name = "an enumeration", .source = "define Red, Green, Blue;",
       .entries = {{"RED", SK_INT_CONST, 0}, {"GREEN", SK_INT_CONST, 1}, {"BLUE", SK_INT_CONST, 2}}},
      {.name = "values leave the counter alone, which restarts in every define",
       .source = "define A, B = 10, D; define E, F = -B, G = D;",
       .entries = {{"A", SK_INT_CONST, 0}, {"B", SK_INT_CONST, 10}, {"D", SK_INT_CONST, 1},
                   {"E", SK_INT_CONST, 0}, {"F", SK_INT_CONST, 0xFFF6}, {"G", SK_INT_CONST, 1}}},
      {.name = "each item enters its own name", .source = "define A B;",
       .entries = {{"A", SK_INT_CONST, 0}, {"B", SK_INT_CONST, 1}},
       .errors = {{"define A B;", 24, "\",\" EXPECTED BUT NOT FOUND"}}},
      {.name = "the 101st real constant takes the last slot", .source = reals101,
       .entries = {{"R1", SK_REAL_CONST, 0}, {"R100", SK_REAL_CONST, 99},
                   {"R101", SK_REAL_CONST, 99}},
       .errors = {{RingTail(reals101), 2, "TOO MANY REAL CONSTANT NAMES"}}},
  };
}
INSTANTIATE_TEST_SUITE_P(Declarations, Declared, testing::ValuesIn(DeclarationCases()));

// 0.5 is 7F 40 00 00 00; its negation 7E 80 00 00 00. A named real constant as the
// value takes a slot of its own.
TEST(Declarations, RealConstantsKeepTheirValueInTheirSlot) {
  CompileResult r = RunDeclarations("define Half = 0.5, N = Half, M = -Half, K = 4;");
  EXPECT_EQ(r.console, "");
  ExpectEntry({"HALF", SK_REAL_CONST, 0});
  ExpectEntry({"N", SK_REAL_CONST, 1});
  ExpectEntry({"M", SK_REAL_CONST, 2});
  ExpectEntry({"K", SK_INT_CONST, 4});
  // K is an integer, so just three of the four names take a slot.
  EXPECT_EQ(RealConstCount, 3);
  const std::vector<std::vector<uint8_t>> slots = {
      {0x7F, 0x40, 0, 0, 0, 0, 0, 0}, {0x7F, 0x40, 0, 0, 0, 0, 0, 0}, {0x7E, 0x80, 0, 0, 0, 0, 0, 0}};
  // All 8 bytes of a slot are compared, so the three after the 5-byte real must be zero.
  for (size_t i = 0; i < slots.size(); ++i)
    EXPECT_EQ(std::vector<uint8_t>(RealConstTable[i], RealConstTable[i] + 8), slots[i]) << i;
}

// Each stub is a JMP to its own address: relocatable for fproc, an entry mark for eproc.
TEST(Declarations, StubsJumpToThemselves) {
  // A stub is three bytes long, so the five addresses are 0, 3, 6, 9 and 12 (000C). All five count
  // as pending, whichever keyword declared them.
  CompileResult r = RunDeclarations("eproc int E; efunc real G; fproc P, Q; ffunc real F;");
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(Visible(r.zrc), Visible(ZrcLines(";0000 07#0000 07#0003 07*0006 07*0009 07*000C")));
  ExpectEntry({"E", SK_FWD_PROC, 0});
  ExpectEntry({"G", SK_REAL_FWD_PROC, 3});
  ExpectEntry({"P", SK_FWD_PROC, 6});
  ExpectEntry({"Q", SK_FWD_PROC, 9});
  ExpectEntry({"F", SK_REAL_FWD_PROC, 12});
  EXPECT_EQ(PendingCount, 5);
}

// What a procedure declares is gone when its text ends, and so is the real-constant slot
// it took: Q's constant takes P's slot 0. Neither declares frame bytes: both are
// frameless.
TEST(Declarations, AProcedureGivesBackItsNamesAndRealSlots) {
  CompileResult r = RunCompilePiece(
      {.source = "define A = 1; proc P; define B = 0.5; ; proc Q; define C = 1.0; ; begin end"},
      [] { CompileBlock(0); });
  EXPECT_EQ(r.console, "");
  for (const char* name : {"B", "C"}) {
    SetCurrentName(name);
    LookupName();
    EXPECT_EQ(FoundKind, SK_NONE) << name;
  }
  ExpectEntry({"A", SK_INT_CONST, 1});
  ExpectEntry({"P", SK_FRAMELESS_PROC, 3});
  ExpectEntry({"Q", SK_FRAMELESS_PROC, 4});
  // B and C went with their procedures, which leaves A, P and Q.
  EXPECT_EQ(NameCount, 3);
  EXPECT_EQ(RealConstCount, 0);
  // Releasing lowers the count but leaves the bytes: slot 0 still holds C's 1.0, written over B's
  // 0.5.
  EXPECT_EQ(std::vector<uint8_t>(RealConstTable[0], RealConstTable[0] + 5),
            (std::vector<uint8_t>{0x80, 0x40, 0, 0, 0}));
}

}  // namespace
