// The symbol table: innermost declarations found first, release back to a mark,
// names told apart within one hash chain, duplicates and the 1000-entry limit.
#include "compiler/names/symbol_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "compiler/driver/error_report.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/blocks.h"
#include "tests/support/compile_fixture.h"
#include "tests/support/program_run.h"

namespace {

uint16_t Enter(const std::string& name, uint8_t kind, uint8_t level, uint16_t value) {
  SetCurrentName(name);
  return EnterName(kind, level, value);
}

// The kind found for the name, with FoundIndex.
uint8_t Look(const std::string& name) {
  SetCurrentName(name);
  LookupName();
  return FoundKind;
}

std::array<int16_t, HASH_HEAD_COUNT> Heads() {
  std::array<int16_t, HASH_HEAD_COUNT> heads;
  std::memcpy(heads.data(), HashHeads, sizeof HashHeads);
  return heads;
}

// Runs the checks inside a compiler run on an empty source, so that errors are
// reported (and answered "Y") as in a compilation.
std::string RunChecks(const std::function<void()>& checks) {
  CompileResult r = RunCompilePiece({}, checks);
  EXPECT_EQ(r.status, 0);
  return r.console;
}

TEST(SymbolTable, LocalHidesGlobalUntilReleased) {
  std::string console = RunChecks([] {
    EXPECT_EQ(Enter("X", SK_INT_VAR, 0, 5), 0);
    EXPECT_EQ(Enter("Y", SK_INT_VAR, 0, 7), 1);
    const auto headsBefore = Heads();
    const uint16_t mark = NameCount;
    SetCurrentLevel(2);
    EXPECT_EQ(Enter("X", SK_REAL_VAR, 2, 0), 2) << "one level deeper is legal";
    Enter("L", SK_INT_VAR, 2, 5);
    EXPECT_EQ(Look("X"), SK_REAL_VAR);
    EXPECT_EQ(FoundLevel, 2);
    EXPECT_EQ(FoundIndex, 2);
    ReleaseNames(mark);
    EXPECT_EQ(NameCount, 2);
    EXPECT_EQ(Heads(), headsBefore);
    EXPECT_EQ(Look("X"), SK_INT_VAR);
    EXPECT_EQ(FoundLevel, 0);
    EXPECT_EQ(FoundValue, 5);
    EXPECT_EQ(FoundIndex, 0);
    EXPECT_EQ(Look("L"), SK_NONE);
    EXPECT_EQ(FoundValue, 5) << "a failed lookup keeps the other results";
    EXPECT_EQ(FoundIndex, 0);
  });
  EXPECT_EQ(console, "");
}

TEST(SymbolTable, SameHashIsToldApartNewestFirst) {
  RunChecks([] {
    SetCurrentName("AB");
    const uint16_t hash = NameHash;
    SetCurrentName("BA");
    ASSERT_EQ(NameHash, hash);
    Enter("AB", SK_INT_CONST, 0, 1);
    Enter("BA", SK_INT_CONST, 0, 2);
    EXPECT_EQ(HashHeads[hash], 1);
    EXPECT_EQ(SymbolLinks[1], 0);
    EXPECT_EQ(Look("AB"), SK_INT_CONST);
    EXPECT_EQ(FoundValue, 1);
    EXPECT_EQ(Look("BA"), SK_INT_CONST);
    EXPECT_EQ(FoundValue, 2);
    ReleaseNames(1);
    EXPECT_EQ(Look("BA"), SK_NONE);
    EXPECT_EQ(Look("AB"), SK_INT_CONST);
    EXPECT_EQ(HashHeads[hash], 0);
  });
}

// Names as the scanner reads them: cut to 16 characters, folded after the first.
struct Case {
  std::string source;  // two names
  bool duplicate;
};
void PrintTo(const Case& c, std::ostream* os) { *os << Visible(c.source); }

class SecondDeclarationAtOneLevelIsError11 : public testing::TestWithParam<Case> {};
TEST_P(SecondDeclarationAtOneLevelIsError11, Holds) {
  const Case& c = GetParam();
  CompileResult r = RunCompilePiece({.source = c.source}, [] {
    EXPECT_EQ(EnterName(SK_INT_VAR, 0, 5), 0);
    GetToken();
    EXPECT_EQ(EnterName(SK_INT_VAR, 0, 7), 1) << "the new entry is made all the same";
    LookupName();
    EXPECT_EQ(FoundIndex, 1) << "and hides the older one";
  });
  std::vector<ExpectedError> errors;
  if (c.duplicate) errors.push_back({c.source, 11});
  EXPECT_EQ(Visible(r.console), Visible(ErrorTranscript(errors)));
}
const Case kSecondDeclarationAtOneLevelIsError11Rows[] = {
    {"Count COUNT", true},
    {"ABCDEFGHIJKLMNOPQ ABCDEFGHIJKLMNOPR", true},
    {"AB BA", false},
    {"A A1", false},
};
INSTANTIATE_TEST_SUITE_P(SymbolTable, SecondDeclarationAtOneLevelIsError11,
                         testing::ValuesIn(kSecondDeclarationAtOneLevelIsError11Rows));

std::string Numbered(int n) {
  char name[8];
  std::snprintf(name, sizeof name, "N%04d", n);
  return name;
}

// The 1001st live name takes over slot 999, whose name becomes undeclared.
TEST(SymbolTable, ThousandNamesThenTheLastSlotIsReused) {
  std::string console = RunChecks([] {
    for (int n = 0; n < NAME_CAPACITY; ++n) {
      ASSERT_EQ(Enter(Numbered(n), SK_INT_CONST, 0, static_cast<uint16_t>(n)), n);
    }
    EXPECT_EQ(ErrorCount, 0);
    EXPECT_EQ(Enter("EXTRA", SK_INT_CONST, 0, 1), 999);
    EXPECT_EQ(NameCount, 1000);
    EXPECT_EQ(Look(Numbered(999)), SK_NONE);
    EXPECT_EQ(Look(Numbered(998)), SK_INT_CONST);
    EXPECT_EQ(Look("EXTRA"), SK_INT_CONST);
    EXPECT_EQ(FoundIndex, 999);
    EXPECT_EQ(Enter(Numbered(5), SK_INT_CONST, 0, 2), 999) << "errors 11 and 3";
    EXPECT_EQ(Look("EXTRA"), SK_NONE);
    EXPECT_EQ(Look(Numbered(5)), SK_INT_CONST);
    EXPECT_EQ(FoundIndex, 999);
    ReleaseNames(0);
    EXPECT_EQ(NameCount, 0);
    for (int16_t head : Heads()) ASSERT_EQ(head, -1);
  });
  EXPECT_EQ(Visible(console), Visible(ErrorTranscript({{"", 3}, {"", 11}, {"", 3}})));
}

TEST(SymbolTable, EveryRunStartsEmpty) {
  RunChecks([] { Enter("X", SK_INT_VAR, 0, 5); });
  RunChecks([] {
    EXPECT_EQ(NameCount, 0);
    EXPECT_EQ(Look("X"), SK_NONE);
    for (int16_t head : Heads()) ASSERT_EQ(head, -1);
  });
}

}  // namespace
