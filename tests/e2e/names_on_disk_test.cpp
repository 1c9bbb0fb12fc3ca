// Names as they are on disk: a position on standard error names the host file that was
// opened, relative as the user gave it and spelt as on disk, so that an editor reading
// the error file opens that very file; the console's "INCLUDING-" line keeps the name as
// formed. Existing outputs and backups keep their spellings, and a name that two
// spellings on disk match is told on standard error.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/e2e_case.h"
#include "tests/support/program_run.h"
#include "tests/support/shell_command.h"
#include "test_paths.h"

namespace {

const std::string kBanner = "\r\n-- MERVO INTERPRETED COMPILER, VER 6.5 --\r\n";
const std::string kLoaderBanner = "\r\n-- ZRC LOADER FOR SX, VER 0.3 --\r\n\r\n";

// "begin X end" with no X: error 10 at the X (line 1, column 7), answered Y. The length
// is ENTER 5 and RET, plus one; the ZRC file keeps nothing, its buffer never written.
const std::string kUndeclared = "begin X end\n";
std::string UndeclaredReport(const std::string& replay) {
  return replay + "\r\n\x07\r\n***** ERROR NO. 10 *****\r\nUNDECLARED NAME\r\n"
                  "ATTEMPT TO CONTINUE (Y/N)? Y\r\n";
}
const std::string kSummaryOneError = "\r\nPROGRAM LENGTH:  4\r\nERRORS DETECTED: 1\r\n";

struct SpellingCase {
  const char* name;
  FileSet given;
  std::vector<std::string> args;
  std::string console;  // stdout, unchanged by the spelling on disk
  std::string errors;
  FileSet made;
};
void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.name; }

class DiagnosticFileNames : public testing::TestWithParam<SpellingCase> {};

TEST_P(DiagnosticFileNames, AreTheHostFilesAsOnDisk) {
  const SpellingCase& c = GetParam();
  E2ECase run{.name = c.name, .given = c.given, .args = c.args, .input = "Y\n",
              .console = c.console, .status = 1, .made = c.made, .errors = c.errors};
  ExpectRun(run);
}

INSTANTIATE_TEST_SUITE_P(
    NamesOnDisk, DiagnosticFileNames,
    testing::Values(
        SpellingCase{"lower_case_source",
                     {{"bad.mrv", kUndeclared}},
                     {"bad"},
                     kBanner + UndeclaredReport("begin X ") + kSummaryOneError,
                     "bad.mrv:1:7: error 10: UNDECLARED NAME\nbegin X end\n      ^\n",
                     {{"bad.ZRC", ""}}},
        // The directory part as typed, the last part as on disk.
        SpellingCase{"mixed_case_source_in_a_directory",
                     {{"sub/Bad.Mrv", kUndeclared}},
                     {"sub/BAD"},
                     kBanner + UndeclaredReport("begin X ") + kSummaryOneError,
                     "sub/Bad.Mrv:1:7: error 10: UNDECLARED NAME\nbegin X end\n      ^\n",
                     {{"sub/BAD.ZRC", ""}}},
        // The console shows the include name as formed; standard error the file read.
        SpellingCase{"include_found_in_lower_case",
                     {{"main.mrv", "include defs;\n"}, {"defs.mrv", kUndeclared}},
                     {"main"},
                     kBanner + "INCLUDING-defs.MRV\r\n" + UndeclaredReport("include defs;begin X ") +
                         kSummaryOneError,
                     "defs.mrv:1:7: error 10: UNDECLARED NAME\nbegin X end\n      ^\n",
                     {{"main.ZRC", ""}}}),
    [](const auto& row) { return std::string(row.param.name); });

// Vim and Neovim read the compiler's standard error as a quickfix list ("vim -q") and
// open the file that was compiled, at the line and column of the error.
struct EditorCase {
  const char* name;
  const char* program;
  std::string options;  // before -q, for a run without a terminal or a user's setup
};
void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.name; }

class QuickfixList : public testing::TestWithParam<EditorCase> {};
TEST_P(QuickfixList, OpensTheFileThatWasRead) {
  const EditorCase& c = GetParam();
  if (!HaveProgram(c.program)) GTEST_SKIP() << c.program << " is not installed";
  ScratchDir dir;
  dir.Write("bad.mrv", "int X;\nbegin X:= 1\nX:= 2 end\n");
  std::string in = ShellQuoted(dir.Path());
  ShellResult compiled =
      RunShell("cd " + in + " && " + ShellQuoted(COMPILER_PATH) + " bad </dev/null >/dev/null 2>errors.txt");
  ASSERT_EQ(compiled.status, 1) << compiled.output;
  ShellResult editor = RunShell(
      "cd " + in + " && HOME=" + in + " XDG_CONFIG_HOME=" + in + "/config XDG_DATA_HOME=" + in +
      "/data XDG_STATE_HOME=" + in + "/state timeout 60 " + c.program + " " + c.options +
      " -q errors.txt -c \"call writefile([expand('%'), line('.'), col('.'), getline('.'), "
      "filereadable(expand('%'))], 'opened.txt')\" -c 'qa!'");
  EXPECT_EQ(editor.status, 0) << editor.output;
  // The third line starts the statement that lacks the ";" before it.
  EXPECT_EQ(ReadFileBytes(dir.Path() + "/opened.txt"), "bad.mrv\n3\n1\nX:= 2 end\n1\n");
}
INSTANTIATE_TEST_SUITE_P(NamesOnDisk, QuickfixList,
                         testing::Values(EditorCase{"Neovim", "nvim", "--headless --clean -n -i NONE"},
                                         EditorCase{"Vim", "vim", "-N -u NONE -i NONE -n -es"}),
                         [](const auto& row) { return std::string(row.param.name); });

// An existing output, backup or ZRC file keeps its spelling; the new text takes it.
TEST(NamesOnDisk, ExistingOutputsKeepTheirSpellings) {
  const std::string zrc = "\r\n;000001$";
  const std::string asmText =
      "\r\n\tORG\t0400h\r\nPROGLO\tEQU\t$\r\n\tDATA\t0F01h\r\n\tDATA\t0F00h\r\n\r\n"
      "\tORG\t7FFh\r\n\tGOTO\tRESET\r\n\tEND\r\n";
  ExpectRun({.name = "first.ASM and first.BAK", .tool = Tool::Sxload,
             .given = {{"first.zrc", zrc}, {"first.ASM", "old"}, {"first.BAK", "older"}},
             .args = {"FIRST"}, .input = "400\n",
             .console = kLoaderBanner + "What is the execution base address (PROGLO)? $400\r\n"
                                        "Maximum ZRC program length = 1534\r\n\r\n",
             .made = {{"first.ASM", asmText}, {"first.BAK", "old"}},
             .errors = ""});
  // The compiler's ZRC file likewise.
  ExpectRun({.name = "prog.zrc",
             .given = {{"prog.mrv", "int X;\r\nbegin X:= 2+3 end\r\n"}, {"prog.zrc", "old"}},
             .args = {"PROG"},
             .console = kBanner + "\r\nPROGRAM LENGTH:  7\r\nERRORS DETECTED: 0\r\n",
             .made = {{"prog.zrc", "\r\n;000007*0000\r\n;000009074344\r\n;0002463C0506$"}},
             .errors = ""});
  // Without a backup the new one takes the name as formed.
  ExpectRun({.name = "first.asm alone", .tool = Tool::Sxload,
             .given = {{"first.zrc", zrc}, {"first.asm", "old"}},
             .args = {"FIRST"}, .input = "400\n",
             .console = kLoaderBanner + "What is the execution base address (PROGLO)? $400\r\n"
                                        "Maximum ZRC program length = 1534\r\n\r\n",
             .made = {{"first.asm", asmText}, {"FIRST.BAK", "old"}},
             .errors = ""});
}

// Two spellings of one name on disk: the one taken (the first in byte order) is told
// with the other, once, and the console is as it would be with only that one.
TEST(NamesOnDisk, TwoSpellingsAreTold) {
  ScratchDir dir;
  dir.Write("prog.mrv", "int X; begin X:= 1 end");
  dir.Write("PROG.MRV", "int X; begin X:= 2+3 end");
  ProgramRun compiled = RunExecutable(dir, COMPILER_PATH, {"prog"}, "");
  EXPECT_EQ(compiled.console, kBanner + "\r\nPROGRAM LENGTH:  7\r\nERRORS DETECTED: 0\r\n");
  EXPECT_EQ(compiled.status, 0);
  EXPECT_EQ(compiled.errors,
            "compiler: warning: prog.MRV matches both PROG.MRV and prog.mrv ignoring case; PROG.MRV is "
            "taken\n");
  dir.Write("sub/p.zrc", "\r\n;000001$");
  dir.Write("sub/P.ZRC", "\r\n;000002$");
  ProgramRun listed = RunExecutable(dir, ZRCDIS_PATH, {"sub/p.Zrc"}, "");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.console.substr(0, listed.console.find('\n')), "; sub/p.Zrc: 2 bytes, 0 code, 0 text, 2 data");
  EXPECT_EQ(listed.errors,
            "zrcdis: warning: sub/p.Zrc matches both sub/P.ZRC and sub/p.zrc ignoring case; sub/P.ZRC "
            "is taken\n");
}

}  // namespace
