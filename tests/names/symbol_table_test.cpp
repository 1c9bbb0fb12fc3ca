// The symbol table: innermost declarations found first, release back to a mark,
// names told apart within one hash chain, duplicates and the 1000-entry limit.
#include "compiler/names/symbol_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// The same characters in another order: the same NameHash, so the same chain.
TEST(SymbolTable, SameNameHashIsToldApart) {
  RunChecks([] {
    SetCurrentName("AB");
    const uint16_t hash = NameHash;
    SetCurrentName("BA");
    ASSERT_EQ(NameHash, hash);
    Enter("AB", SK_INT_CONST, 0, 1);
    Enter("BA", SK_INT_CONST, 0, 2);
    EXPECT_EQ(Look("AB"), SK_INT_CONST);
    EXPECT_EQ(FoundValue, 1);
    EXPECT_EQ(Look("BA"), SK_INT_CONST);
    EXPECT_EQ(FoundValue, 2);
    ReleaseNames(1);
    EXPECT_EQ(Look("BA"), SK_NONE);
    EXPECT_EQ(Look("AB"), SK_INT_CONST);
  });
}

// The chain a name falls into, as the table picks it: the head that its entry becomes
// when it is entered, and released again at once.
uint8_t BucketOfName(const std::string& name) {
  const uint16_t mark = NameCount;
  Enter(name, SK_INT_CONST, 0, 0);
  uint8_t bucket = 0;
  for (uint16_t b = 0; b < HASH_HEAD_COUNT; ++b) {
    if (HashHeads[b] == static_cast<int16_t>(mark)) bucket = static_cast<uint8_t>(b);
  }
  ReleaseNames(mark);
  return bucket;
}

std::string Numbered(int n);

// The first count of the names N0000 to N0999 that fall into one chain: 1000 names in
// 256 chains leave at least four in some chain.
std::vector<std::string> NamesInOneChain(size_t count) {
  std::vector<std::string> byBucket[HASH_HEAD_COUNT];
  for (int n = 0; n < 1000; ++n) {
    std::vector<std::string>& chain = byBucket[BucketOfName(Numbered(n))];
    chain.push_back(Numbered(n));
    if (chain.size() == count) return chain;
  }
  ADD_FAILURE() << "no chain of " << count << " among 1000 names";
  return {};
}

TEST(SymbolTable, SameChainIsToldApartNewestFirst) {
  RunChecks([] {
    const std::vector<std::string> names = NamesInOneChain(2);
    ASSERT_EQ(names.size(), 2u);
    const uint8_t bucket = BucketOfName(names[0]);
    Enter(names[0], SK_INT_CONST, 0, 1);
    Enter(names[1], SK_INT_CONST, 0, 2);
    EXPECT_EQ(HashHeads[bucket], 1);
    EXPECT_EQ(SymbolLinks[1], 0);
    EXPECT_EQ(Look(names[0]), SK_INT_CONST);
    EXPECT_EQ(FoundValue, 1);
    EXPECT_EQ(Look(names[1]), SK_INT_CONST);
    EXPECT_EQ(FoundValue, 2);
    ReleaseNames(1);
    EXPECT_EQ(Look(names[1]), SK_NONE);
    EXPECT_EQ(Look(names[0]), SK_INT_CONST);
    EXPECT_EQ(HashHeads[bucket], 0);
  });
}

// In a chain shared with other names, a name still resolves to its innermost
// declaration, and to the outer one again once the inner is released.
TEST(SymbolTable, SharedChainKeepsTheInnermostDeclarationFirst) {
  RunChecks([] {
    const std::vector<std::string> names = NamesInOneChain(3);
    ASSERT_EQ(names.size(), 3u);
    Enter(names[0], SK_INT_VAR, 0, 5);
    Enter(names[1], SK_INT_VAR, 0, 7);
    const auto headsBefore = Heads();
    SetCurrentLevel(2);
    Enter(names[2], SK_INT_VAR, 2, 5);
    Enter(names[0], SK_REAL_VAR, 2, 7);
    EXPECT_EQ(Look(names[0]), SK_REAL_VAR);
    EXPECT_EQ(FoundIndex, 3);
    EXPECT_EQ(Look(names[1]), SK_INT_VAR);
    EXPECT_EQ(FoundIndex, 1);
    EXPECT_EQ(Look(names[2]), SK_INT_VAR);
    EXPECT_EQ(FoundIndex, 2);
    ReleaseNames(2);
    EXPECT_EQ(Heads(), headsBefore);
    EXPECT_EQ(Look(names[0]), SK_INT_VAR);
    EXPECT_EQ(FoundIndex, 0);
    EXPECT_EQ(Look(names[2]), SK_NONE);
  });
}

// Two names that differ in one of their 16 places only are two names, wherever that
// place is and however their chains fall.
class NamesDifferingInOneCharacterAreTwo : public testing::TestWithParam<int> {};
TEST_P(NamesDifferingInOneCharacterAreTwo, Holds) {
  const int place = GetParam();
  RunChecks([place] {
    std::string first = "ABCDEFGHIJKLMNOP";
    std::string second = first;
    second[static_cast<size_t>(place)] = '_';
    Enter(first, SK_INT_CONST, 0, 1);
    Enter(second, SK_INT_CONST, 0, 2);
    EXPECT_EQ(Look(first), SK_INT_CONST);
    EXPECT_EQ(FoundValue, 1);
    EXPECT_EQ(Look(second), SK_INT_CONST);
    EXPECT_EQ(FoundValue, 2);
  });
}
INSTANTIATE_TEST_SUITE_P(SymbolTable, NamesDifferingInOneCharacterAreTwo, testing::Range(0, 16));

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
