// The token scanner on small sources: reserved-word codes, names and their hashes,
// operators, the end of file, include statements between tokens, and recovery.
#include <gtest/gtest.h>

#include "compiler/driver/source_input.h"
#include "compiler/lexer/scanner.h"
#include "tests/support/source_fixture.h"
#include "tests/support/program_run.h"

namespace {

using Tokens = std::vector<std::string>;

struct ScanCase {
  std::string name;
  std::string source;
  Tokens tokens;
};

// The source goes in as MAIN.MRV, replacing an entry of that name in more, which is meant for the
// files it includes.
SourceRun Scan(const std::string& source, SourceReader reader = ReadTokens, FileSet more = {}) {
  more["MAIN.MRV"] = source;
  return RunSource({.files = more, .reader = reader});
}

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// Each row of a table of sources is its own case: the tokens, and no error.
class ScannedTokens : public testing::TestWithParam<ScanCase> {};
TEST_P(ScannedTokens, AreTheSourcesTokens) {
  const ScanCase& c = GetParam();
  SourceRun run = Scan(c.source);
  EXPECT_EQ(run.status, 0) << Visible(run.console);
  EXPECT_EQ(run.tokens, c.tokens);
  EXPECT_EQ(run.errors, std::vector<int>{});
}

// The low byte is the first letter plus the third, the high byte the second: begin has 62 + 67 =
// C9 under 65. A two-letter word has nothing to add, so do is 6F64. The unknown zzz gets its code
// the same way, 7A + 7A = F4 under 7A, without an error.
const ScanCase kReservedWordsAreCodedFromTheirFirstThreeLetters[] = {
      {"every reserved word",
       "addr begin case char code define do efunc else end eproc exit ext ffunc for fproc "
       "func if int link loop not of other proc quit real repeat return then until while",
       {Sym(0x64C5), Sym(0x65C9), Sym(0x61D6), Sym(0x68C4), Sym(0x6FC7), Sym(0x65CA),
        Sym(0x6F64), Sym(0x66DA), Sym(0x6CD8), Sym(0x6EC9), Sym(0x70D7), Sym(0x78CE),
        Sym(0x78D9), Sym(0x66DB), Sym(0x6FD8), Sym(0x70D8), Sym(0x75D4), Sym(0x6669),
        Sym(0x6EDD), Sym(0x69DA), Sym(0x6FDB), Sym(0x6FE2), Sym(0x666F), Sym(0x74D7),
        Sym(0x72DF), Sym(0x75DA), Sym(0x65D3), Sym(0x65E2), Sym(0x65E6), Sym(0x68D9),
        Sym(0x6EE9), Sym(0x68E0)}},
      {"letters after the third do not count", "beginning beg begin while whirl",
       {Sym(0x65C9), Sym(0x65C9), Sym(0x65C9), Sym(0x68E0), Sym(0x68E0)}},
      {"two-letter words", "do(if)", {Sym(0x6F64), Sym('('), Sym(0x6669), Sym(')')}},
      {"true and false are integer constants", "true false truth",
       {Int(0xFFFF), Int(0), Int(0xFFFF)}},
      {"an unknown word is delivered all the same", "zzz", {Sym(0x7AF4)}},
};
INSTANTIATE_TEST_SUITE_P(ReservedWordsAreCodedFromTheirFirstThreeLetters, ScannedTokens,
                         testing::ValuesIn(kReservedWordsAreCodedFromTheirFirstThreeLetters));

// The second character goes into the high byte unexamined: x; becomes 3B78, and the semicolon is
// lost as a token. A digit in third place is not taken in, so ab1 leaves the 1 for the next token.
const ScanCase kAOneLetterWordTakesTheNextCharacterWhateverItIs[] = {
      {"semicolon eaten", "x;", {Sym(0x3B78)}},
      {"parenthesis eaten", "x(1)", {Sym(0x2878), Int(1), Sym(')')}},
      {"blank eaten", "x 1", {Sym(0x2078), Int(1)}},
      {"digit as second character", "a1", {Sym(0x3161)}},
      {"digit after two letters ends the word", "ab1", {Sym(0x6261), Int(1)}},
      {"capital as second character", "aBC", {Sym(0x4261), Name("C")}},
};
INSTANTIATE_TEST_SUITE_P(AOneLetterWordTakesTheNextCharacterWhateverItIs, ScannedTokens,
                         testing::ValuesIn(kAOneLetterWordTakesTheNextCharacterWhateverItIs));

// The x needs a second character, and fetching it runs past the end: error 3 ends the run before
// the token is recorded.
TEST(Scanner, ALoneLowerCaseLetterAtTheEndReadsPastTheEnd) {
  SourceRun run = Scan("1 x");
  EXPECT_EQ(run.tokens, Tokens{Int(1)});
  EXPECT_EQ(Visible(run.console), Visible("\x07\r\nERROR 3: I/O ERROR \r\n"));
  EXPECT_EQ(run.status, 1);
}

// A capital or an underscore opens a name, a small letter a reserved word; hence aBC splits into
// the word aB and the name C. Names that differ only after the 16th character come out the same.
const ScanCase kNamesAreFoldedCutTo16AndPadded[] = {
      {"case is told apart only in the first character", "Abc ABC aBC",
       {Name("ABC"), Name("ABC"), Sym(0x4261), Name("C")}},
      {"cut to 16", "ABCDEFGHIJKLMNOPQRST ABCDEFGHIJKLMNOPXYZ",
       {Name("ABCDEFGHIJKLMNOP"), Name("ABCDEFGHIJKLMNOP")}},
      {"underscore and digits", "_ X_1 _9a", {Name("_"), Name("X_1"), Name("_9A")}},
      {"a character from 0x80 on ends a name", "A\x80", {Name("A"), Sym(0x80)}},
};
INSTANTIATE_TEST_SUITE_P(NamesAreFoldedCutTo16AndPadded, ScannedTokens,
                         testing::ValuesIn(kNamesAreFoldedCutTo16AndPadded));

// The hash is the sum of the 16 stored characters, blanks included, modulo 256.
struct HashCase {
  std::string source, buffer;
  uint16_t hash;
};
void PrintTo(const HashCase& c, std::ostream* os) { *os << c.source; }

// Hides the scanner's global of the same name inside this namespace, so the test has to write
// ::NameHash for that one.
class NameHash : public testing::TestWithParam<HashCase> {};
TEST_P(NameHash, CountsThePaddingBlanks) {
  const HashCase& c = GetParam();
  SourceRun run = Scan(c.source, [] {
    GetToken();
    std::string& shown = Recorded().chars;
    // Copied by length, so that the padding blanks are compared too.
    shown.assign(NameBuf, NAME_LENGTH);
    shown += "#" + std::to_string(::NameHash);
  });
  EXPECT_EQ(run.chars, c.buffer + "#" + std::to_string(c.hash));
}

const HashCase kHashCases[] = {
    {"ABC", "ABC             ", 102},                 // 198 + 13 x 32 = 614
    {"Abc", "ABC             ", 102},
    {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP", 136},  // 65 + ... + 80 = 1160
    {"_", "_               ", 63},                    // 95 + 15 x 32 = 575
};
INSTANTIATE_TEST_SUITE_P(Scanner, NameHash, testing::ValuesIn(kHashCases));

// A joined pair gets the code of a word: := that of get (67 + 74 = DB under 65), << that of lsl.
// Pairs form from left to right, so in <<=>>>:== the = after << stays alone, >> leaves a single >,
// and the last = follows :=.
const ScanCase kOnlyFiveCharacterPairsAreJoined[] = {
      {"the five operators", ":= >= <= << >>",
       {Sym(0x65DB), Sym(0x6567), Sym(0x656C), Sym(0x73D8), Sym(0x73DE)}},
      {"the words with the same codes", "get ge le lsl lsr",
       {Sym(0x65DB), Sym(0x6567), Sym(0x656C), Sym(0x73D8), Sym(0x73DE)}},
      {"written apart", ": = > = < =", {Sym(':'), Sym('='), Sym('>'), Sym('='), Sym('<'), Sym('=')}},
      {"pairs that stay apart", "<> ==", {Sym('<'), Sym('>'), Sym('='), Sym('=')}},
      {"a third character starts the next token", "<<=>>>:==",
       {Sym(0x73D8), Sym('='), Sym(0x73DE), Sym('>'), Sym(0x65DB), Sym('=')}},
      {"ge between names", "A ge B", {Name("A"), Sym(0x6567), Name("B")}},
};
INSTANTIATE_TEST_SUITE_P(OnlyFiveCharacterPairsAreJoined, ScannedTokens,
                         testing::ValuesIn(kOnlyFiveCharacterPairsAreJoined));

// The string literals are split before the digits because a hexadecimal escape would swallow them.
// Codes such as 01 and 1F only separate tokens, but 1A ends the file, so the 2 behind it is never
// delivered.
const ScanCase kControlCharactersAreBlanksAndHighCodesAreSymbols[] = {
      {"control characters", "\x01\t\r\n\x1F" "1", {Int(1)}},
      {"0x7F and above", "\x7F\x80\xFF", {Sym(0x7F), Sym(0x80), Sym(0xFF)}},
      {"a 0x1A byte ends the file", "1\x1A" "2", {Int(1)}},
};
INSTANTIATE_TEST_SUITE_P(ControlCharactersAreBlanksAndHighCodesAreSymbols, ScannedTokens,
                         testing::ValuesIn(kControlCharactersAreBlanksAndHighCodesAreSymbols));

TEST(Scanner, TheEndOfFileTokenRepeatsWithoutReading) {
  // The tables above list no end token, so this loop calls GetToken itself. Status 0 shows that
  // the repeats read nothing: reading past the end would be error 3, as with the lone letter.
  SourceRun run = Scan("1", [] {
    for (int i = 0; i < 4; ++i) {
      GetToken();
      Recorded().tokens.push_back(TokenText());
    }
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.tokens, (Tokens{Int(1), Sym(0x1A), Sym(0x1A), Sym(0x1A)}));
}

// The opener is followed by the string's first character read as it stands: a
// backslash there starts no comment.
TEST(Scanner, AStringOpenerReadsTheFirstBodyCharacterRaw) {
  for (std::string quote : {"\"", "'"}) {
    SourceRun run = Scan(quote + "\\ab\\", [] {
      GetToken();
      Recorded().tokens.push_back(TokenText());
      Recorded().chars = std::string(1, static_cast<char>(CurChar));
    });
    EXPECT_EQ(run.tokens, Tokens{Sym(quote[0])});
    EXPECT_EQ(run.chars, "\\");
  }
}

TEST(Scanner, AnIncludeStatementBetweenTokensIsInvisible) {
  // PART, written without an extension, is found as PART.MRV, and its X comes between + and 2. The
  // empty file adds no token, and the run still ends normally.
  SourceRun run = Scan("1 +include PART; 2 include EMPTY.INC;", ReadTokens,
                       {{"PART.MRV", "X"}, {"EMPTY.INC", ""}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.tokens, (Tokens{Int(1), Sym('+'), Name("X"), Int(2)}));
  EXPECT_EQ(Visible(run.console), Visible("INCLUDING-PART.MRV\r\nINCLUDING-EMPTY.INC\r\n"));
}

// Each case reads one token and skips to recovery.
const ScanCase kRecoveryCases[] = {
      {"semicolon", "A + 1 ; B", {Sym(';')}},
      {"end by its code", "A 1 endless", {Sym(0x6EC9)}},
      {"closing bracket", "A ] B", {Sym(']')}},
      {"begin", "A B beg", {Sym(0x65C9)}},
      {"opening bracket", "A [", {Sym('[')}},
      {"end of file", "A B C", {Sym(0x1A)}},
      {"already at a recovery token", "; A", {Sym(';')}},
};
class SkipToRecovery : public testing::TestWithParam<ScanCase> {};
// The token that stops the skip stays current, so TokenText gives it without another GetToken. The
// check starts with the token already read: a source that opens with a semicolon goes no further.
// Words count by their code, so endless stops the skip as end does.
TEST_P(SkipToRecovery, StopsAtTheRecoveryTokens) {
  const ScanCase& c = GetParam();
  SourceRun run = Scan(c.source, [] {
    GetToken();
    ::SkipToRecovery();
    Recorded().tokens.push_back(TokenText());
  });
  EXPECT_EQ(run.tokens, c.tokens);
}
INSTANTIATE_TEST_SUITE_P(Scanner, SkipToRecovery, testing::ValuesIn(kRecoveryCases));

}  // namespace
