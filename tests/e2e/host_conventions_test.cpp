// The conventions a user brings from make, shells and other compilers: -C DIR in every
// tool, names too long told plainly, the base address on the command line, a make rule
// of what a compilation read, and warnings and hints on standard error that leave the
// console text as defined.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_case.h"
#include "tests/support/program_run.h"
#include "test_paths.h"

namespace {

const std::string kBanner = "\r\n-- MERVO INTERPRETED COMPILER, VER 6.5 --\r\n";
const std::string kLoaderBanner = "\r\n-- ZRC LOADER FOR SX, VER 0.3 --\r\n\r\n";
const std::string kBaseQuestion = "What is the execution base address (PROGLO)? $";
const std::string kIoError = "\x07\r\nERROR 3: I/O ERROR \r\n";
const std::string kDone = "\r\nPROGRAM LENGTH:  7\r\nERRORS DETECTED: 0\r\n";

// int X; begin X:= 2+3 end, its ZRC file and its assembly file at base 400.
const std::string kProgram = "int X;\r\nbegin X:= 2+3 end\r\n";
const std::string kZrc = "\r\n;000007*0000\r\n;000009074344\r\n;0002463C0506$";
const std::string kAsm =
    "\r\n\tORG\t0400h\r\nPROGLO\tEQU\t$\r\n\tDATA\t0F09h\r\n\tDATA\t0F07h\r\n\tDATA\t0F46h\r\n"
    "\tDATA\t0F3Ch\r\n\tDATA\t0F05h\r\n\tDATA\t0F06h\r\n\tDATA\t0F00h\r\n\r\n\tORG\t7FFh\r\n"
    "\tGOTO\tRESET\r\n\tEND\r\n";
const std::string kLoaded400 = kLoaderBanner + kBaseQuestion + "400\r\nMaximum ZRC program length = 1534\r\n\r\n";

// ---- -C DIR

// Each tool run from above the directory with -C does what it does run inside it.
TEST(ChangeDirectory, EveryToolWorksInTheDirectoryGiven) {
  ScratchDir dir;
  dir.Write("src/prog.mrv", kProgram);
  ProgramRun compiled = RunExecutable(dir, COMPILER_PATH, {"-C", "src", "prog"}, "");
  EXPECT_EQ(compiled.console, kBanner + kDone);
  EXPECT_EQ(compiled.status, 0) << compiled.errors;
  ProgramRun loaded = RunExecutable(dir, SXLOAD_PATH, {"-C", "src", "prog"}, "400\n");
  EXPECT_EQ(loaded.console, kLoaded400);
  EXPECT_EQ(loaded.status, 0) << loaded.errors;
  EXPECT_EQ(loaded.files, (FileSet{{"src/prog.mrv", kProgram}, {"src/prog.ZRC", kZrc},
                                   {"src/prog.ASM", kAsm}}));
  ProgramRun listed = RunExecutable(dir, ZRCDIS_PATH, {"-C", "src", "prog"}, "");
  EXPECT_EQ(listed.status, 0) << listed.errors;
  EXPECT_EQ(listed.console.substr(0, listed.console.find('\n')),
            "; prog.ZRC: 7 bytes, 6 code, 0 text, 1 data");
  ProgramRun ran = RunExecutable(dir, ZRCRUN_PATH, {"--dump", "-C", "src", "prog"}, "");
  EXPECT_EQ(ran.status, 0) << ran.errors;
  EXPECT_EQ(ran.errors, "global frame at 8000, 7 bytes:\n8000: 00 00 00 00 00 05 00\n");
}

// A directory that cannot be entered ends the run before anything else: no console
// text, no file, status 1 and the reason.
struct NoDirectoryCase {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  std::string errors;
};
void PrintTo(const NoDirectoryCase& c, std::ostream* os) { *os << c.name; }

class ChangeDirectoryRefused : public testing::TestWithParam<NoDirectoryCase> {};
TEST_P(ChangeDirectoryRefused, EndsTheRunFirst) {
  const NoDirectoryCase& c = GetParam();
  ScratchDir dir;
  dir.Write("prog.ZRC", kZrc);
  ProgramRun run = RunExecutable(dir, c.program, c.args, "400\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.errors, c.errors);
  EXPECT_EQ(run.files, (FileSet{{"prog.ZRC", kZrc}}));
}
const std::string kMissing = "nowhere: cannot change to the directory: No such file or directory\n";
INSTANTIATE_TEST_SUITE_P(
    HostConventions, ChangeDirectoryRefused,
    testing::Values(
        NoDirectoryCase{"compiler", COMPILER_PATH, {"-C", "nowhere", "prog"}, "compiler: " + kMissing},
        NoDirectoryCase{"sxload", SXLOAD_PATH, {"-C", "nowhere", "prog"}, "sxload: " + kMissing},
        NoDirectoryCase{"zrcdis", ZRCDIS_PATH, {"-C", "nowhere", "prog"}, "zrcdis: " + kMissing},
        NoDirectoryCase{"zrcrun", ZRCRUN_PATH, {"-C", "nowhere", "prog"}, "zrcrun: " + kMissing},
        NoDirectoryCase{"a_file_is_no_directory", COMPILER_PATH, {"-C", "prog.ZRC", "prog"},
                        "compiler: prog.ZRC: cannot change to the directory: Not a directory\n"},
        NoDirectoryCase{"no_directory_named", SXLOAD_PATH, {"-C"},
                        "sxload: -C needs a value (sxload --help lists the options)\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- names too long

// 74 letters: with ".MRV" 78 characters, one more than the compiler's tail leaves (its
// first character is the blank before the name); with ".ZRC" 78, as many as the file
// layer keeps. 75 letters are one too many for every other tool.
const std::string kStem74(74, 'p');
const std::string kStem75(75, 'p');

TEST(LongNames, EachToolSaysSoWithTheNameAndTheLimit) {
  ScratchDir dir;
  dir.Write(kStem74 + ".ZRC", kZrc);
  dir.Write(kStem75 + ".ZRC", kZrc);
  const std::string tooLong = ": the name is too long: ";
  const std::string hint = " at most (-C DIR changes to DIR first)\n";

  ProgramRun compiled = RunExecutable(dir, COMPILER_PATH, {kStem74}, "");
  EXPECT_EQ(compiled.console, kIoError);
  EXPECT_EQ(compiled.status, 1);
  EXPECT_EQ(compiled.errors, "compiler: " + kStem74 + ": cannot open" + tooLong +
                                 "78 characters with its extension, 77" + hint);

  // The ZRC file itself is there: the names are judged before it is opened.
  ProgramRun loaded = RunExecutable(dir, SXLOAD_PATH, {kStem75}, "400\n");
  EXPECT_EQ(loaded.console, kLoaderBanner + kIoError);
  EXPECT_EQ(loaded.status, 1);
  EXPECT_EQ(loaded.errors, "sxload: " + kStem75 + ": cannot open" + tooLong +
                               "79 characters with its extension, 78" + hint);

  for (const std::string& tool : {std::string(ZRCDIS_PATH), std::string(ZRCRUN_PATH)}) {
    ProgramRun run = RunExecutable(dir, tool, {kStem75}, "");
    std::string name = tool.substr(tool.rfind('/') + 1);
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_EQ(run.errors, name + ": " + kStem75 + ": cannot open" + tooLong +
                              "79 characters with its extension, 78" + hint);
  }
  // 74 letters fit the other tools.
  EXPECT_EQ(RunExecutable(dir, ZRCDIS_PATH, {kStem74}, "").status, 0);
  ProgramRun fits = RunExecutable(dir, SXLOAD_PATH, {"--base", "400", kStem74}, "");
  EXPECT_EQ(fits.status, 0) << fits.errors;
}

// The same program from above its directory: with -C the name is short again.
TEST(LongNames, MinusCMakesThemShort) {
  ScratchDir dir;
  const std::string deep = std::string(70, 'd') + "/prog";
  dir.Write(deep + ".mrv", kProgram);
  ProgramRun direct = RunExecutable(dir, COMPILER_PATH, {deep}, "");
  EXPECT_EQ(direct.status, 1);
  EXPECT_EQ(direct.errors, "compiler: " + deep +
                               ": cannot open: the name is too long: 79 characters with its "
                               "extension, 77 at most (-C DIR changes to DIR first)\n");
  ProgramRun changed = RunExecutable(dir, COMPILER_PATH, {"-C", std::string(70, 'd'), "prog"}, "");
  EXPECT_EQ(changed.console, kBanner + kDone);
  EXPECT_EQ(changed.status, 0) << changed.errors;
}

// ---- sxload --base

// The answer given on the command line shows as a typed one: the console text is the
// bytes of the typed answer's run, prompt and echo included, and so are the files.
class BaseOnTheCommandLine : public testing::TestWithParam<std::string> {};
TEST_P(BaseOnTheCommandLine, AnswersAsIfTyped) {
  const std::string answer = GetParam();
  ScratchDir typedDir, givenDir;
  typedDir.Write("prog.ZRC", kZrc);
  givenDir.Write("prog.ZRC", kZrc);
  ProgramRun typed = RunExecutable(typedDir, SXLOAD_PATH, {"prog"}, answer + "\n");
  ProgramRun given = RunExecutable(givenDir, SXLOAD_PATH, {"--base", answer, "prog"}, "");
  EXPECT_EQ(Visible(given.console), Visible(typed.console));
  EXPECT_EQ(given.status, typed.status);
  EXPECT_EQ(given.errors, typed.errors);
  EXPECT_EQ(given.files, typed.files);
}
INSTANTIATE_TEST_SUITE_P(HostConventions, BaseOnTheCommandLine,
                         testing::Values("400", "7FC", "7FF", " 2a0 ", "0x400", "4 00", "10000", "g"),
                         [](const auto& row) {
                           std::string name;
                           for (char c : row.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return "answer_" + name;
                         });

TEST(BaseOnTheCommandLine, IsTheTypedBytes) {
  ScratchDir dir;
  dir.Write("prog.ZRC", kZrc);
  // Standard input is not read: the answer is the one given.
  ProgramRun run = RunExecutable(dir, SXLOAD_PATH, {"--base", "400", "prog", "out"}, "7FF\n");
  EXPECT_EQ(run.console, kLoaded400);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.files, (FileSet{{"prog.ZRC", kZrc}, {"out.ASM", kAsm}}));
  // No answer at all is no answer to give; a line end would make two answers.
  for (const std::string& bad : {std::string(""), std::string("4\n00")}) {
    ProgramRun refused = RunExecutable(dir, SXLOAD_PATH, {"--base", bad, "prog"}, "400\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.console, "");
    EXPECT_EQ(refused.errors,
              "sxload: --base takes the answer as one line of text (sxload --help lists the options)\n");
  }
}

// ---- compiler --deps

struct DepsCase {
  const char* name;
  FileSet given;
  std::vector<std::string> args;
  std::string console;
  int status;
  FileSet made;
  std::string errors;
};
void PrintTo(const DepsCase& c, std::ostream* os) { *os << c.name; }

class DependencyRule : public testing::TestWithParam<DepsCase> {};
TEST_P(DependencyRule, NamesTheZrcAndEveryFileRead) {
  const DepsCase& c = GetParam();
  E2ECase run{.name = c.name, .given = c.given, .args = c.args, .input = "Y\n", .console = c.console,
              .status = c.status, .made = c.made, .errors = c.errors};
  ExpectRun(run);
}
INSTANTIATE_TEST_SUITE_P(
    HostConventions, DependencyRule,
    testing::Values(
        DepsCase{"one_file", {{"prog.mrv", kProgram}}, {"--deps", "prog.d", "prog"}, kBanner + kDone, 0,
                 {{"prog.ZRC", kZrc}, {"prog.d", "prog.ZRC: prog.mrv\n"}}, ""},
        // Each file by its name on disk, once, in the order read, relative as given; the
        // include files are looked for from the working directory.
        DepsCase{"nested_and_repeated_includes",
                 {{"src/main.mrv", "include defs;\ninclude empty;\ninclude empty;\nbegin X:= 2+3 end\n"},
                  {"defs.mrv", "include more;\n"},
                  {"MORE.MRV", "int X;\n"},
                  {"empty.mrv", "\\ nothing\n"}},
                 {"--deps", "main.d", "src/main"},
                 kBanner + "INCLUDING-defs.MRV\r\nINCLUDING-more.MRV\r\nINCLUDING-empty.MRV\r\n"
                           "INCLUDING-empty.MRV\r\n" + kDone,
                 0,
                 {{"src/main.ZRC", kZrc},
                  {"main.d", "src/main.ZRC: src/main.mrv defs.mrv MORE.MRV empty.mrv\n"}},
                 ""},
        // A blank, "#" and "$" are written as make reads them.
        DepsCase{"names_make_reads_as_one",
                 {{"a b.mrv", "include x$#;\r\n" + kProgram}, {"x$#.mrv", ""}},
                 {"--deps", "d", "a", "b"},
                 kBanner + "INCLUDING-x$#.MRV\r\n" + kDone, 0,
                 {{"a b.ZRC", kZrc}, {"d", "a\\ b.ZRC: a\\ b.mrv x$$\\#.mrv\n"}},
                 "compiler: hint: the command line is read as one file name, 'a b': compiler takes "
                 "one name and at most one option, /L or /O\n"},
        // The end of a compilation with errors writes the rule too.
        DepsCase{"errors_found",
                 {{"prog.mrv", "begin Y end"}}, {"--deps", "prog.d", "prog"},
                 kBanner + "begin Y \r\n\x07\r\n***** ERROR NO. 10 *****\r\nUNDECLARED NAME\r\n"
                           "ATTEMPT TO CONTINUE (Y/N)? Y\r\n\r\nPROGRAM LENGTH:  4\r\nERRORS DETECTED: 1\r\n",
                 1, {{"prog.ZRC", ""}, {"prog.d", "prog.ZRC: prog.mrv\n"}},
                 "prog.mrv:1:7: error 10: UNDECLARED NAME\nbegin Y end\n      ^\n"},
        // A run that ends with a runtime error writes none.
        DepsCase{"no_source", {}, {"--deps", "prog.d", "prog"}, kIoError, 1, {},
                 "compiler: prog.MRV: cannot open: No such file or directory\n"},
        // The rule's file is checked with the other names before anything is created.
        DepsCase{"the_source_as_the_rule",
                 {{"prog.mrv", kProgram}}, {"--deps", "PROG.MRV", "prog"}, kIoError, 1, {},
                 "compiler: PROG.MRV: cannot create: it is the same file as another the run uses\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- warnings and hints: standard error only

TEST(CompilerCommandLine, WarnsOfAnUnknownOptionAndHintsAtWords) {
  ScratchDir dir;
  dir.Write("PROG.MRV", kProgram);
  // Ignored as defined: the console and the status are those of a plain run.
  ProgramRun unknown = RunExecutable(dir, COMPILER_PATH, {"PROG", "/x"}, "");
  EXPECT_EQ(unknown.console, kBanner + kDone);
  EXPECT_EQ(unknown.status, 0);
  EXPECT_EQ(unknown.errors,
            "compiler: warning: /x is no option of the compiler and is ignored (the options are /L and /O)\n");
  // The whole tail is one name; the hint comes before the failure it explains.
  ProgramRun words = RunExecutable(dir, COMPILER_PATH, {"PROG.MRV", "-o", "out.zrc"}, "");
  EXPECT_EQ(words.console, kIoError);
  EXPECT_EQ(words.status, 1);
  EXPECT_EQ(words.errors,
            "compiler: hint: the command line is read as one file name, 'PROG.MRV -o out.zrc': compiler "
            "takes one name and at most one option, /L or /O\n"
            "compiler: PROG.MRV -o out.zrc: cannot open: No such file or directory\n");
  // A second option stays in the name, as defined.
  ProgramRun second = RunExecutable(dir, COMPILER_PATH, {"PROG", "/O", "/L"}, "");
  EXPECT_EQ(second.console, kIoError);
  EXPECT_EQ(second.errors.substr(0, second.errors.find('\n') + 1),
            "compiler: hint: the command line is read as one file name, 'PROG /L': compiler takes one "
            "name and at most one option, /L or /O\n");
}

// The words after sxload's two names are passed over, as defined, with a hint; "--"
// ends the host options, so that a name may begin with "-".
TEST(ConsoleProgramsCommandLine, HintAtIgnoredWordsAndEndOptionsAtDoubleDash) {
  ScratchDir dir;
  dir.Write("prog.ZRC", kZrc);
  ProgramRun loaded = RunExecutable(dir, SXLOAD_PATH, {"prog", "out", "extra", "/x", "more"}, "400\n");
  EXPECT_EQ(loaded.console, kLoaded400);
  EXPECT_EQ(loaded.status, 0);
  EXPECT_EQ(loaded.errors, "sxload: hint: sxload takes two names, NAME and OUT; the rest, 'extra  more', is ignored\n");
  EXPECT_EQ(loaded.files, (FileSet{{"prog.ZRC", kZrc}, {"out.ASM", kAsm}}));

  dir.Write("-C.MRV", kProgram);
  ProgramRun compiled = RunExecutable(dir, COMPILER_PATH, {"--", "-C"}, "");
  EXPECT_EQ(compiled.console, kBanner + kDone);
  EXPECT_EQ(compiled.status, 0) << compiled.errors;
  EXPECT_EQ(dir.ReadAll()["-C.ZRC"], kZrc);
}

// A ZRC file without its end mark, as a compilation with errors leaves one, is told in
// the same words by every tool that reads it.
TEST(EndMark, MissingIsToldAlikeInEveryTool) {
  ScratchDir dir;
  dir.Write("CUT.ZRC", "\r\n;000009\r\n");
  const std::string cause =
      "CUT.ZRC: cannot load: no end mark \"$\": the file ends before it, as a compilation with errors "
      "leaves it (line 3, column 1)\n";
  ProgramRun loaded = RunExecutable(dir, SXLOAD_PATH, {"CUT"}, "400\n");
  EXPECT_EQ(loaded.console, kLoaded400 + kIoError);
  EXPECT_EQ(loaded.status, 1);
  EXPECT_EQ(loaded.errors, "sxload: " + cause);
  EXPECT_EQ(RunExecutable(dir, ZRCDIS_PATH, {"CUT"}, "").errors, "zrcdis: " + cause);
  EXPECT_EQ(RunExecutable(dir, ZRCRUN_PATH, {"CUT"}, "").errors, "zrcrun: " + cause);
}

// A name read whole that the file layer would cut: refused as it is opened, told why.
struct CutIncludeCase {
  const char* name;
  std::string includeName;
  std::string note;
};
void PrintTo(const CutIncludeCase& c, std::ostream* os) { *os << c.name; }

class IncludeNameCut : public testing::TestWithParam<CutIncludeCase> {};
TEST_P(IncludeNameCut, IsErrorSeventyWithItsCause) {
  const CutIncludeCase& c = GetParam();
  std::string statement = "include " + c.includeName + ";";
  ExpectRun({.name = c.name, .given = {{"main.mrv", statement + "\n"}}, .args = {"main"}, .input = "Y\n",
             .console = kBanner + statement + "\r\n\x07\r\n***** ERROR NO. 70 *****\r\nBAD FILE SPEC\r\n"
                                  "ATTEMPT TO CONTINUE (Y/N)? Y\r\n\r\nPROGRAM LENGTH:  4\r\nERRORS DETECTED: 1\r\n",
             .status = 1, .made = {{"main.ZRC", ""}},
             .errors = "main.mrv:1:1: error 70: BAD FILE SPEC\n" + statement + "\n^\nmain.mrv:1:1: note: " +
                       c.note + "\n"});
}
INSTANTIATE_TEST_SUITE_P(
    HostConventions, IncludeNameCut,
    testing::Values(
        // 75 letters and ".MRV": 79 characters, one more than the file layer keeps.
        CutIncludeCase{"too_long_for_the_file_layer", std::string(75, 'n'),
                       "the name is too long: 79 characters with its extension, 78 at most"},
        CutIncludeCase{"a_comma", "a,b", "the name would be cut at a comma or a character above 127"}),
    [](const auto& row) { return std::string(row.param.name); });

// Error 70 says on standard error which host file was looked for, and from where: the
// working directory, not the directory of the file that includes it.
TEST(IncludeNotFound, TellsTheFileLookedForAndTheDirectory) {
  ExpectRun({.name = "from the project root",
             .given = {{"src/main.mrv", "include defs;\nbegin end\n"}, {"src/defs.mrv", "int X;\n"}},
             .args = {"src/main"}, .input = "Y\n",
             .console = kBanner + "include defs;\r\n\x07\r\n***** ERROR NO. 70 *****\r\nBAD FILE SPEC\r\n"
                                  "ATTEMPT TO CONTINUE (Y/N)? Y\r\n\r\nPROGRAM LENGTH:  4\r\nERRORS DETECTED: 1\r\n",
             .status = 1, .made = {{"src/main.ZRC", ""}},
             .errors = "src/main.mrv:1:1: error 70: BAD FILE SPEC\ninclude defs;\n^\n"
                       "src/main.mrv:1:1: note: defs.MRV was looked for (in any case) from the working "
                       "directory {DIR}: No such file or directory\n"});
  // 76 letters and ".MRV" do not leave the 80th place free: refused as the name is read.
  const std::string name76(76, 'n');
  ExpectRun({.name = "a name too long",
             .given = {{"main.mrv", "include " + name76 + ";\n"}},
             .args = {"main"}, .input = "Y\n",
             .console = kBanner + "include " + name76 + ";\r\n\x07\r\n***** ERROR NO. 70 *****\r\n"
                                  "BAD FILE SPEC\r\nATTEMPT TO CONTINUE (Y/N)? Y\r\n\r\nPROGRAM LENGTH:  4\r\n"
                                  "ERRORS DETECTED: 1\r\n",
             .status = 1, .made = {{"main.ZRC", ""}},
             .errors = "main.mrv:1:1: error 70: BAD FILE SPEC\ninclude " + name76 + ";\n^\n"
                       "main.mrv:1:1: note: the name is too long: 80 characters or more with its "
                       "extension, 78 at most\n"});
}

}  // namespace
