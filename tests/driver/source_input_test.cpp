// Source input: comments with both endings, the listing echo, and include files with
// their nesting, their names and their errors.
#include <gtest/gtest.h>

#include "compiler/driver/error_report.h"
#include "compiler/driver/source_input.h"
#include "compiler/lexer/scanner.h"
#include "tests/support/source_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/transcripts.h"

namespace {

using Tokens = std::vector<std::string>;

// The reader decides what the run records: ReadChars fills chars, ReadTokens fills tokens. The
// file set is taken by value, so adding MAIN.MRV leaves the caller's row unchanged; an entry of
// that name in it would be replaced.
SourceRun ReadMain(const std::string& main, SourceReader reader, FileSet more = {}, bool list = false) {
  more["MAIN.MRV"] = main;
  return RunSource({.files = more, .reader = reader, .listOnConsole = list});
}

// The second text is what the reader should receive once the comments are gone.
struct CommentCase {
  std::string source, chars;
};
void PrintTo(const CommentCase& c, std::ostream* os) {
  *os << Visible(c.source) << " gives " << Visible(c.chars);
}

class CommentsRunToABackslashOrTheEndOfTheLine : public testing::TestWithParam<CommentCase> {};
TEST_P(CommentsRunToABackslashOrTheEndOfTheLine, Holds) {
  const CommentCase& c = GetParam();
  SourceRun run = ReadMain(c.source, ReadChars);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Visible(run.chars), Visible(c.chars));
}
// A line break that ends a comment is swallowed with it, both characters of a CR LF pair included,
// so A and B become neighbours. Breaks outside comments come through unchanged, as the last row
// shows. Two backslashes in a row are an empty comment, or the end of one and the start of the
// next.
const CommentCase kCommentsRunToABackslashOrTheEndOfTheLineRows[] = {
    {"A\\some words\\B", "AB"},
    {"A\\to the end\nB", "AB"},
    {"A\\to the end\r\nB", "AB"},
    {"A\\\\B", "AB"},
    {"A\\one\\\\two\\B", "AB"},
    {"\\c\n\\d\nB", "B"},
    {"A\\runs into the end", "A"},
    {"A\\x\\", "A"},
    {"A\nB\r\nC", "A\nB\r\nC"},
};
INSTANTIATE_TEST_SUITE_P(SourceInput, CommentsRunToABackslashOrTheEndOfTheLine,
                         testing::ValuesIn(kCommentsRunToABackslashOrTheEndOfTheLineRows));

TEST(SourceInput, AStatementAfterACommentOnTheSameLineIsRead) {
  SourceRun run = ReadMain("X:= 1; \\ no Y:= 3 \\ Y:= 2", ReadTokens);
  // The 3 is missing because it lies between the backslashes; the second one closes the comment,
  // and reading goes on in the same line.
  EXPECT_EQ(run.tokens, (Tokens{Name("X"), Sym(0x65DB), Int(1), Sym(';'), Name("Y"), Sym(0x65DB),
                                Int(2)}));
}

// With option L every character read, comments and included text among them, is on
// the console at the moment it is read; the end-of-file mark never is.
TEST(SourceInput, TheListingShowsEveryCharacterButTheEndMark) {
  SourceRun run = ReadMain("1 include F; \\c\\3\r\n", ReadTokens, {{"F.MRV", "2\\x\\"}}, true);
  EXPECT_EQ(run.tokens, (Tokens{Int(1), Int(2), Int(3)}));
  // The INCLUDING line comes directly after the ";", because the file is opened before the blank
  // behind it is read. That blank appears only after the included text, when the main file
  // resumes.
  EXPECT_EQ(Visible(run.console), Visible("1 include F;INCLUDING-F.MRV\r\n2\\x\\ \\c\\3\r\n"));
}

// Each file gives its own number and then includes the next, so the tokens show how deep the
// reading went.
TEST(SourceInput, IncludeFilesNestEightDeepAndTheNinthIsRefused) {
  FileSet files;
  for (int k = 1; k <= 9; ++k)
    files["F" + std::to_string(k) + ".MRV"] = std::to_string(k) + " include F" + std::to_string(k + 1) + ";";
  // This replaces the text the loop gave F9. Were the ninth file opened, 99 would turn up among
  // the tokens.
  files["F9.MRV"] = "99";
  SourceRun run = ReadMain("0 include F1; 10", ReadTokens, files);
  EXPECT_EQ(run.status, 0);
  // After 8 the refused include adds nothing, the eight files end one after the other, and the
  // main file delivers its 10.
  EXPECT_EQ(run.tokens, (Tokens{Int(0), Int(1), Int(2), Int(3), Int(4), Int(5), Int(6), Int(7),
                                Int(8), Int(10)}));
  EXPECT_EQ(run.errors, std::vector<int>{69});
  std::string including;
  for (int k = 1; k <= 8; ++k) including += "INCLUDING-F" + std::to_string(k) + ".MRV\r\n";
  // Only the start of the console is compared, since the report of error 69 follows it.
  EXPECT_EQ(run.console.substr(0, including.size()), including);
}

struct ResumeCase {
  std::string name, main;
  FileSet more;
  Tokens tokens;
};
void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }

class IncludeFilesResumeTheFilesThatIncludedThem : public testing::TestWithParam<ResumeCase> {};
TEST_P(IncludeFilesResumeTheFilesThatIncludedThem, Holds) {
  const ResumeCase& c = GetParam();
  SourceRun run = ReadMain(c.main, ReadTokens, c.more);
  EXPECT_EQ(run.status, 0) << Visible(run.console);
  EXPECT_EQ(run.tokens, c.tokens);
  // An include that ends must not be taken for an error, even where its file is empty or ends
  // together with the one that included it.
  EXPECT_EQ(run.errors, std::vector<int>{});
}
// In the first row F1 has nothing left when F2 ends, so both files must be left before the 3 is
// read. In the last row B stands directly behind the ";" and would be lost if resuming skipped a
// character.
std::vector<ResumeCase> IncludeFilesResumeTheFilesThatIncludedThemRows() {
  const std::string wide(1500, ' ');  // beyond one block of the main file's reader
  return {
      {"an include ending in an include", "include F1; 3",
       {{"F1.MRV", "1 include F2;"}, {"F2.MRV", "2"}}, {Int(1), Int(2), Int(3)}},
      {"an empty include file", "include E; 4", {{"E.MRV", ""}}, {Int(4)}},
      {"the main file's buffer resumes", wide + "1 include F;" + wide + "3",
       {{"F.MRV", wide + "2" + wide}}, {Int(1), Int(2), Int(3)}},
      {"the same file twice", "include F; include F;", {{"F.MRV", "7"}}, {Int(7), Int(7)}},
      {"inside a word's place", "A include F;B", {{"F.MRV", "+"}}, {Name("A"), Sym('+'), Name("B")}},
  };
}
INSTANTIATE_TEST_SUITE_P(SourceInput, IncludeFilesResumeTheFilesThatIncludedThem,
                         testing::ValuesIn(IncludeFilesResumeTheFilesThatIncludedThemRows()));

// The name runs from the first non-blank to the ";" on the same line; the file layer
// reads at most 78 characters of it.
struct NameCase {
  std::string name, main;
  FileSet more;
  Tokens tokens;
  std::string including;  // the name on the "INCLUDING-" line, if one is opened
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class IncludeNamesAreTakenUpToTheSemicolon : public testing::TestWithParam<NameCase> {};
TEST_P(IncludeNamesAreTakenUpToTheSemicolon, Holds) {
  const NameCase& c = GetParam();
  SourceRun run = ReadMain(c.main, ReadTokens, c.more);
  EXPECT_EQ(run.status, 0) << Visible(run.console);
  EXPECT_EQ(run.tokens, c.tokens);
  EXPECT_EQ(run.errors, std::vector<int>{});
  EXPECT_EQ(Visible(run.console), Visible("INCLUDING-" + c.including + "\r\n"));
}
std::vector<NameCase> IncludeNamesAreTakenUpToTheSemicolonRows() {
  const std::string a74(74, 'A');
  return {
      {"default extension", "include LIB; 5", {{"LIB.MRV", "4"}}, {Int(4), Int(5)}, "LIB.MRV"},
      {"own extension", "include LIB.INC; 5", {{"LIB.INC", "4"}}, {Int(4), Int(5)}, "LIB.INC"},
      {"blanks and lines before the name", "include\r\n \tLIB; 5", {{"LIB.MRV", "4"}},
       {Int(4), Int(5)}, "LIB.MRV"},
      {"blanks before the semicolon stay in the name", "include LIB  ; 5", {{"LIB.MRV", "4"}},
       {Int(4), Int(5)}, "LIB  .MRV"},
      {"a backslash starts a comment", "include SUB\\DIR\\LIB.MRV; 5", {{"SUBLIB.MRV", "4"}},
       {Int(4), Int(5)}, "SUBLIB.MRV"},
      {"a directory part", "include sub/lib; 5", {{"sub/lib.mrv", "4"}}, {Int(4), Int(5)},
       "sub/lib.MRV"},
      {"a dot in a directory part is no extension", "include D.V2/LIB; 5",
       {{"D.V2/LIB.MRV", "4"}}, {Int(4), Int(5)}, "D.V2/LIB.MRV"},
      {"74 characters and the extension", "include " + a74 + "; 5", {{a74 + ".MRV", "4"}},
       {Int(4), Int(5)}, a74 + ".MRV"},
  };
}
INSTANTIATE_TEST_SUITE_P(SourceInput, IncludeNamesAreTakenUpToTheSemicolon,
                         testing::ValuesIn(IncludeNamesAreTakenUpToTheSemicolonRows()));

// Each refused statement is passed over up to its ";"; the files that the file layer
// would open for a name that is too long are there, so only the name rule refuses it.
struct BadCase {
  std::string name, main;
  FileSet more;
  Tokens tokens;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadIncludeNamesAreError70 : public testing::TestWithParam<BadCase> {};
TEST_P(BadIncludeNamesAreError70, Holds) {
  const BadCase& c = GetParam();
  SourceRun run = ReadMain(c.main, ReadTokens, c.more);
  EXPECT_EQ(run.status, 0) << Visible(run.console);
  EXPECT_EQ(run.tokens, c.tokens);
  EXPECT_EQ(run.errors, std::vector<int>{70});
}
std::vector<BadCase> BadIncludeNamesAreError70Rows() {
  const std::string a75(75, 'A'), a76(76, 'A'), a77(77, 'A'), a78(78, 'A');
  return {
      {"no such file", "include NOPE; 5", {}, {Int(5)}},
      {"empty name", "include ; 5", {}, {Int(5)}},
      {"no semicolon on the line", "include LIB\n4; 5", {{"LIB.MRV", "9"}}, {Int(5)}},
      {"no semicolon on a CR LF line", "include LIB\r\n4; 5", {{"LIB.MRV", "9"}}, {Int(5)}},
      {"76 characters leave no room for the extension", "include " + a76 + "; 5",
       {{a76 + ".M", "9"}}, {Int(5)}},
      {"80 characters", "include " + a78 + ".M; 5", {{a78, "9"}}, {Int(5)}},
      // The file layer would cut these names, and open the file that is there under
      // the cut name: they are refused instead.
      {"75 characters and the extension are one too many", "include " + a75 + "; 5",
       {{a75 + ".MR", "4"}}, {Int(5)}},
      {"77 characters, a dot and a letter", "include " + a77 + ".M; 5", {{a77 + ".", "4"}},
       {Int(5)}},
      {"a comma would end the name", "include A,B; 5", {{"A", "4"}}, {Int(5)}},
  };
}
INSTANTIATE_TEST_SUITE_P(SourceInput, BadIncludeNamesAreError70,
                         testing::ValuesIn(BadIncludeNamesAreError70Rows()));

// A file open in the chain of includes (the main file among them) is not included
// again: it would include itself for ever.
class IncludeCyclesAreError69 : public testing::TestWithParam<BadCase> {};
TEST_P(IncludeCyclesAreError69, Holds) {
  const BadCase& c = GetParam();
  SourceRun run = ReadMain(c.main, ReadTokens, c.more);
  EXPECT_EQ(run.tokens, c.tokens);
  EXPECT_EQ(run.errors, std::vector<int>{69});
}
const BadCase kIncludeCycles[] = {
    {"the main file includes itself", "include MAIN; 5", {}, {Int(5)}},
    {"a file includes the one that included it", "include A; 5",
     {{"A.MRV", "1 include MAIN; 2"}}, {Int(1), Int(2), Int(5)}},
    {"a file includes itself under another name", "include a.mrv; 5",
     {{"A.MRV", "1 include A.MRV; 2"}}, {Int(1), Int(2), Int(5)}},
};
INSTANTIATE_TEST_SUITE_P(SourceInput, IncludeCyclesAreError69, testing::ValuesIn(kIncludeCycles));

TEST(SourceInput, AFailedOpenIsReportedWithTheRingReplay) {
  SourceRun run = ReadMain("1 include NOPE;", ReadTokens);
  // The replay stops at the ";", the last character read when the open fails, and no INCLUDING
  // line is printed for a file that was not opened.
  EXPECT_EQ(Visible(run.console),
            Visible("1 include NOPE;\r\n" + ErrorReport(70, "BAD FILE SPEC", "\r\n")));
}

// The end of the file where a name is awaited is error 61; reading on is the runtime's
// I/O error.
TEST(SourceInput, TheEndOfFileWhereANameIsAwaited) {
  // Error 61 does not end the run by itself; the reading that follows it does, which gives status
  // 1.
  SourceRun run = ReadMain("include", ReadTokens);
  EXPECT_EQ(run.errors, std::vector<int>{61});
  EXPECT_EQ(run.status, 1);
  const std::string ioError = "\x07\r\nERROR 3: I/O ERROR \r\n";
  // The size is checked first because the subtraction below is unsigned: a shorter console would
  // wrap it to a huge position, and substr would throw.
  ASSERT_GE(run.console.size(), ioError.size());
  EXPECT_EQ(Visible(run.console.substr(run.console.size() - ioError.size())), Visible(ioError));
}

// An ended include file leaves no mark in the ring: the replay shows the text on both
// sides of it.
TEST(SourceInput, TheRingReplayRunsThroughAnEndedIncludeFile) {
  SourceRun run = ReadMain("1 include F;\n+", [] {
    ReadTokens();
    ReportError(ERR_SEMICOLON_EXPECTED);
  }, {{"F.MRV", "2"}});
  EXPECT_EQ(Visible(run.console),
            Visible("INCLUDING-F.MRV\r\n1 include F;2\n+\r\n" +
                    ErrorReport(41, "\";\" EXPECTED BUT NOT FOUND", "\r\n")));
}

// An error inside an include file replays the including text before it and the include
// file's own text up to the current character (the blank after the name), also when
// the include file is longer than a block of the text held.
TEST(SourceInput, TheRingReplayInsideAnIncludeFile) {
  auto toTheName = [] {
    do GetToken();
    while (TokenClass != TC_NAME && !(TokenClass == TC_SYMBOL && Token == TK_EOF));
    ReportError(ERR_UNDECLARED_NAME);
  };
  SourceRun run = ReadMain("1 include F; 3", toTheName, {{"F.MRV", "2 Y 4"}});
  EXPECT_EQ(Visible(run.console), Visible("INCLUDING-F.MRV\r\n1 include F;2 Y \r\n" +
                                          ErrorReport(10, "UNDECLARED NAME", "\r\n")));
  run = ReadMain("1 include F; 3", toTheName, {{"F.MRV", std::string(20000, ' ') + "2 Y 4"}});
  EXPECT_EQ(Visible(run.console), Visible("INCLUDING-F.MRV\r\n" + std::string(251, ' ') + "2 Y \r\n" +
                                          ErrorReport(10, "UNDECLARED NAME", "\r\n")));
}

}  // namespace
