// The tools as one family: the same file-name rule in each of them, the same exit
// status for the same kind of failure, and one form of message on standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_case.h"
#include "tests/support/program_run.h"
#include "test_paths.h"

namespace {

const std::string kProgram = "int X;\r\nbegin X:= 2+3 end\r\n";
const std::string kZrc = "\r\n;000007*0000\r\n;000009074344\r\n;0002463C0506$";
const std::string kListing =
    "0000  09 07                    ENTER    7\n"
    "0002  46                       PUSHS    5\n"
    "0003  3C 05                    STOS     5  ; global\n"
    "0005  06                       RET\n"
    "0006  00                       .BYTE\n";
const std::string kAsm =
    "\r\n\tORG\t0400h\r\nPROGLO\tEQU\t$\r\n\tDATA\t0F09h\r\n\tDATA\t0F07h\r\n\tDATA\t0F46h\r\n"
    "\tDATA\t0F3Ch\r\n\tDATA\t0F05h\r\n\tDATA\t0F06h\r\n\tDATA\t0F00h\r\n\r\n\tORG\t7FFh\r\n"
    "\tGOTO\tRESET\r\n\tEND\r\n";

// A program in a directory whose name holds a ".", named with either separator: every
// tool finds x.d/prog.mrv or x.d/prog.ZRC, adds its extension in the last part only, and
// writes beside it.
class DirectoryWithADot : public testing::TestWithParam<const char*> {};

TEST_P(DirectoryWithADot, NamesTheSameFilesInEveryTool) {
  const std::string name = GetParam();
  ScratchDir dir;
  dir.Write("x.d/prog.mrv", kProgram);
  ProgramRun compiled = RunExecutable(dir, COMPILER_PATH, {name}, "");
  EXPECT_EQ(compiled.status, 0) << compiled.errors;
  EXPECT_EQ(compiled.files, (FileSet{{"x.d/prog.mrv", kProgram}, {"x.d/prog.ZRC", kZrc}}));

  ProgramRun listed = RunExecutable(dir, ZRCDIS_PATH, {name}, "");
  EXPECT_EQ(listed.status, 0) << listed.errors;
  EXPECT_EQ(listed.console, "; " + name + ".ZRC: 7 bytes, 6 code, 0 text, 1 data\n" + kListing);

  ProgramRun ran = RunExecutable(dir, ZRCRUN_PATH, {"--dump", name}, "");
  EXPECT_EQ(ran.status, 0) << ran.errors;
  EXPECT_EQ(ran.errors, "global frame at 8000, 7 bytes:\n8000: 00 00 00 00 00 05 00\n");

  ProgramRun loaded = RunExecutable(dir, SXLOAD_PATH, {name}, "400\n");
  EXPECT_EQ(loaded.status, 0) << loaded.errors;
  EXPECT_EQ(loaded.files, (FileSet{{"x.d/prog.mrv", kProgram}, {"x.d/prog.ZRC", kZrc},
                                   {"x.d/prog.ASM", kAsm}}));
}

INSTANTIATE_TEST_SUITE_P(ToolFamily, DirectoryWithADot, testing::Values("x.d/prog", "x.d\\prog"),
                         [](const auto& row) {
                           return std::string(row.param).find('\\') == std::string::npos ? "Slash"
                                                                                         : "Backslash";
                         });

// The same kind of failure gives the same status and the same form of message,
// "PROGRAM: FILE: what failed: cause", in every tool.
struct FailureCase {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  int status;
  std::string errors;  // the first line of standard error
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SameFailure : public testing::TestWithParam<FailureCase> {};
TEST_P(SameFailure, SameStatusAndForm) {
  const FailureCase& c = GetParam();
  ScratchDir dir;
  dir.Write("BAD.ZRC", "\r\n;00G0$");
  ProgramRun run = RunExecutable(dir, c.program, c.args, "400\n");
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.errors.substr(0, run.errors.find('\n') + 1), c.errors);
}
INSTANTIATE_TEST_SUITE_P(
    ToolFamily, SameFailure,
    testing::Values(
        FailureCase{"compiler_missing_file", COMPILER_PATH, {"NOPE"}, 1,
                    "compiler: NOPE.MRV: cannot open: No such file or directory\n"},
        FailureCase{"sxload_missing_file", SXLOAD_PATH, {"NOPE"}, 1,
                    "sxload: NOPE.ZRC: cannot open: No such file or directory\n"},
        FailureCase{"zrcdis_missing_file", ZRCDIS_PATH, {"NOPE"}, 1,
                    "zrcdis: NOPE.ZRC: cannot open: No such file or directory\n"},
        FailureCase{"zrcrun_missing_file", ZRCRUN_PATH, {"NOPE"}, 1,
                    "zrcrun: NOPE.ZRC: cannot open: No such file or directory\n"},
        FailureCase{"sxload_illegal_file", SXLOAD_PATH, {"BAD"}, 1,
                    "sxload: BAD.ZRC: cannot load: illegal ZRC file (line 2, column 4)\n"},
        FailureCase{"zrcdis_illegal_file", ZRCDIS_PATH, {"BAD"}, 1,
                    "zrcdis: BAD.ZRC: cannot load: illegal ZRC file (line 2, column 4)\n"},
        FailureCase{"zrcrun_illegal_file", ZRCRUN_PATH, {"BAD"}, 1,
                    "zrcrun: BAD.ZRC: cannot load: illegal ZRC file (line 2, column 4)\n"},
        FailureCase{"compiler_no_name", COMPILER_PATH, {}, 1, "compiler: no file name given\n"},
        FailureCase{"sxload_no_name", SXLOAD_PATH, {}, 1, "sxload: no file name given\n"},
        FailureCase{"zrcdis_no_name", ZRCDIS_PATH, {}, 1,
                    "zrcdis: no file name given (zrcdis --help lists the options)\n"},
        FailureCase{"zrcrun_no_name", ZRCRUN_PATH, {}, 1,
                    "zrcrun: no program named (zrcrun --help lists the options)\n"},
        FailureCase{"zrcdis_unknown_option", ZRCDIS_PATH, {"--fast", "BAD"}, 1,
                    "zrcdis: unknown option --fast (zrcdis --help lists the options)\n"},
        FailureCase{"zrcrun_unknown_option", ZRCRUN_PATH, {"--fast", "BAD"}, 1,
                    "zrcrun: unknown option --fast (zrcrun --help lists the options)\n"},
        FailureCase{"zrcrun_steps_beyond_64_bits", ZRCRUN_PATH, {"--steps", "18446744073709551617", "BAD"},
                    1,
                    "zrcrun: bad value for --steps: 18446744073709551617 (zrcrun --help lists the "
                    "options)\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// The host tools answer --help and --version (mervo-lsp too: tests/lsp) wherever they stand before "--", also
// after an argument they would refuse; the answer is the one they give alone.
class InfoAnywhere : public testing::TestWithParam<std::string> {};
TEST_P(InfoAnywhere, IsTheAnswerGivenAlone) {
  ScratchDir dir;
  for (const char* word : {"--help", "--version"}) {
    SCOPED_TRACE(word);
    ProgramRun alone = RunExecutable(dir, GetParam(), {word}, "");
    ProgramRun late = RunExecutable(dir, GetParam(), {"NOSUCH", "--nonsense", word}, "");
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(late.status, 0);
    EXPECT_FALSE(alone.console.empty());
    EXPECT_EQ(late.console, alone.console);
    EXPECT_EQ(late.errors, "");
    // After "--" the word is a name.
    EXPECT_EQ(RunExecutable(dir, GetParam(), {"--", word}, "").status, 1);
  }
}
INSTANTIATE_TEST_SUITE_P(ToolFamily, InfoAnywhere,
                         testing::Values(std::string(ZRCDIS_PATH), std::string(ZRCRUN_PATH)),
                         [](const auto& row) { return row.param.substr(row.param.rfind('/') + 1); });

}  // namespace
