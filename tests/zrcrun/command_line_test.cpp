// The runner's command line, its bindings file, its exit status, and what it shows on
// standard error: the runtime error line, the trace, the global frame and peeks.
#include <gtest/gtest.h>

#include "tests/support/program_run.h"
#include "tests/zrcrun/zrcrun_fixture.h"
#include "zrcrun/options.h"
#include "zrcrun/services.h"
#include "zrcrun/zrcrun_main.h"
#include "test_paths.h"

namespace {

// ENTER 7; PUSHS 5; STOS 5; PUSHB 'A'; INTR 2; RET.
const std::string kProgram = "\r\n;0000090746\r\n;00033C0524410C0206$";

// One run of the runner. The files member comes last and has a default, so a row that only needs
// kProgram as PROG.ZRC can stop after err; a row that gives files replaces the whole set and must
// list PROG.ZRC again if it runs it.
struct CommandCase {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;  // when not empty: standard error exactly
  FileSet files = {{"PROG.ZRC", kProgram}};
};

// GoogleTest accepts only letters, digits and underscores here, and the names must be unique
// within an instantiation.
std::string CaseName(const testing::TestParamInfo<CommandCase>& info) { return info.param.name; }

class CommandLine : public testing::TestWithParam<CommandCase> {};

// Status and standard output are compared for every row. An empty err means "not pinned", not
// "must be silent", so a successful row with an empty err would still pass if the runner printed a
// message.
TEST_P(CommandLine, StatusAndMessages) {
  const CommandCase& c = GetParam();
  ScratchDir dir;
  dir.WriteAll(c.files);
  RunnerResult run = RunRunner(dir, c.args);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(Visible(run.out), Visible(c.out));
  if (!c.err.empty()) {
    EXPECT_EQ(run.err, c.err);
  }
  // Rows that leave the message open still have to get one: a run that fails without saying
  // anything on standard error is a test failure.
  if (c.status != ZRCRUN_END) {
    EXPECT_FALSE(run.err.empty());
  }
}

const std::string kHint = " (zrcrun --help lists the options)\n";

// The program hands 65 to INTR 2, so the output tells which service was bound: putc shows "A",
// putdec shows "65", and nop shows nothing. That is how the replacement rows prove the order: a
// later --intr wins over an earlier one, and the command line wins over the bindings file.
// ExtensionGiven also covers the --intr=VALUE form, where only the first equals sign separates the
// option from its value.
INSTANTIATE_TEST_SUITE_P(Accepted, CommandLine, testing::Values(
    CommandCase{"Bound", {"--intr", "2=putc", "PROG"}, ZRCRUN_END, "A", ""},
    CommandCase{"NameWithoutRegardToCase", {"--intr", "2=putc", "prog"}, ZRCRUN_END, "A", ""},
    CommandCase{"ExtensionGiven", {"--intr=2=putc", "PROG.ZRC"}, ZRCRUN_END, "A", ""},
    CommandCase{"OptionAfterTheName", {"PROG", "--intr", "2=putc"}, ZRCRUN_END, "A", ""},
    CommandCase{"LaterBindingReplacesEarlier", {"--intr", "2=putc", "--intr", "2=putdec", "PROG"}, ZRCRUN_END,
                "65", ""},
    CommandCase{"UnboundNop", {"--unbound", "nop", "PROG"}, ZRCRUN_END, "", ""},
    CommandCase{"BindingsFile", {"--bindings", "P.BIND", "PROG"}, ZRCRUN_END, "65", "",
                {{"PROG.ZRC", kProgram}, {"P.BIND", "# routines\r\n\r\nintr 2 putdec  # the number\r\nEXT 1000 nop\r\n"}}},
    CommandCase{"LargestStepLimit", {"--steps", "18446744073709551614", "--intr", "2=putc", "PROG"}, ZRCRUN_END,
                "A", ""},
    CommandCase{"CommandLineAfterTheFile", {"--bindings", "P.BIND", "--intr", "2=putc", "PROG"}, ZRCRUN_END, "A", "",
                {{"PROG.ZRC", kProgram}, {"P.BIND", "intr 2 putdec\n"}}}), CaseName);

// Faults of the command line or the bindings file end with ZRCRUN_BAD_COMMAND. Errors in the
// arguments carry the help hint, while those in the bindings file name the file, and the line if
// there is one, without the hint. Limits are tried just past their edge: INTR 128, a data size of
// 10001 hexadecimal, and a peek of 2 bytes at FFFF, whose second byte would be at 10000. The
// 21-digit step count has the value 1, so it is the length that is refused.
INSTANTIATE_TEST_SUITE_P(Refused, CommandLine, testing::Values(
    CommandCase{"NoProgram", {"--trace"}, ZRCRUN_BAD_COMMAND, "", "zrcrun: no program named" + kHint},
    CommandCase{"TwoPrograms", {"PROG", "OTHER"}, ZRCRUN_BAD_COMMAND, "",
                "zrcrun: more than one program named: OTHER" + kHint},
    CommandCase{"UnknownOption", {"--fast", "PROG"}, ZRCRUN_BAD_COMMAND, "", "zrcrun: unknown option --fast" + kHint},
    CommandCase{"MissingValue", {"PROG", "--steps"}, ZRCRUN_BAD_COMMAND, "", "zrcrun: --steps needs a value" + kHint},
    CommandCase{"IntrWithoutEquals", {"--intr", "2putc", "PROG"}, ZRCRUN_BAD_COMMAND, "",
                "zrcrun: bad value for --intr: 2putc" + kHint},
    CommandCase{"IntrAbove127", {"--intr", "128=putc", "PROG"}, ZRCRUN_BAD_COMMAND, "", ""},
    CommandCase{"IntrNotANumber", {"--intr", "x=putc", "PROG"}, ZRCRUN_BAD_COMMAND, "", ""},
    CommandCase{"IntrEmptyItem", {"--intr", "2=putc,", "PROG"}, ZRCRUN_BAD_COMMAND, "", ""},
    CommandCase{"ExtFiveDigits", {"--ext", "10000=nop", "PROG"}, ZRCRUN_BAD_COMMAND, "", ""},
    CommandCase{"UnboundOtherThanNop", {"--unbound", "error", "PROG"}, ZRCRUN_BAD_COMMAND, "", ""},
    CommandCase{"StepsNotANumber", {"--steps", "1e6", "PROG"}, ZRCRUN_BAD_COMMAND, "", ""},
    // 2^64 + 1 would wrap to a limit of 1; 2^64 - 1 is the "no limit" of --steps 0.
    CommandCase{"StepsBeyond64Bits", {"--steps", "18446744073709551617", "PROG"}, ZRCRUN_BAD_COMMAND, "",
                "zrcrun: bad value for --steps: 18446744073709551617" + kHint},
    CommandCase{"StepsOfNoLimitsValue", {"--steps", "18446744073709551615", "PROG"}, ZRCRUN_BAD_COMMAND, "", ""},
    CommandCase{"StepsOfTwentyOneDigits", {"--steps", "000000000000000000001", "PROG"}, ZRCRUN_BAD_COMMAND, "",
                ""},
    CommandCase{"BaseFiveDigits", {"--base", "10000", "PROG"}, ZRCRUN_BAD_COMMAND, "", ""},
    CommandCase{"DataSizeAbove10000", {"--data-size", "10001", "PROG"}, ZRCRUN_BAD_COMMAND, "", ""},
    CommandCase{"PeekOfNothing", {"--peek", "8000:0", "PROG"}, ZRCRUN_BAD_COMMAND, "", ""},
    CommandCase{"PeekPastFFFF", {"--peek", "FFFF:2", "PROG"}, ZRCRUN_BAD_COMMAND, "", ""},
    CommandCase{"BindingsFileMissing", {"--bindings", "NONE.BIND", "PROG"}, ZRCRUN_BAD_COMMAND, "",
                "zrcrun: NONE.BIND: cannot read the bindings file: No such file or directory\n"},
    CommandCase{"BindingsFileBadLine", {"--bindings", "P.BIND", "PROG"}, ZRCRUN_BAD_COMMAND, "",
                "zrcrun: P.BIND:2: not a binding: expected \"intr N SERVICE\" or \"ext HHHH SERVICE\"\n",
                {{"PROG.ZRC", kProgram}, {"P.BIND", "intr 2 putc\nintr 3\n"}}},
    CommandCase{"BindingsFileExtraWord", {"--bindings", "P.BIND", "PROG"}, ZRCRUN_BAD_COMMAND, "", "",
                {{"PROG.ZRC", kProgram}, {"P.BIND", "ext 1000 nop now\n"}}}), CaseName);

// Here the command line is good but the program cannot be put in memory. The image is 11 bytes:
// based at 7FFE it would reach 8008, across the data region's start at 8000, and based at FFFA it
// would end at 10005. A data region of 2000 hexadecimal bytes at F000 would end at 11000.
INSTANTIATE_TEST_SUITE_P(NotLoaded, CommandLine, testing::Values(
    CommandCase{"NoSuchFile", {"NONE"}, ZRCRUN_NOT_LOADED, "", ""},
    CommandCase{"IllegalFile", {"PROG"}, ZRCRUN_NOT_LOADED, "", "", {{"PROG.ZRC", "\r\n;00000$"}}},
    CommandCase{"NoEndMark", {"PROG"}, ZRCRUN_NOT_LOADED, "", "", {{"PROG.ZRC", "\r\n;000006"}}},
    CommandCase{"ImageOverTheDataRegion", {"--base", "7FFE", "PROG"}, ZRCRUN_NOT_LOADED, "",
                "zrcrun: PROG.ZRC: cannot load: the code image and the data region overlap\n"},
    CommandCase{"DataRegionPastFFFF", {"--data", "F000", "--data-size", "2000", "PROG"}, ZRCRUN_NOT_LOADED, "",
                "zrcrun: PROG.ZRC: cannot load: the data region passes FFFFh\n"},
    CommandCase{"ImagePastFFFF", {"--base", "FFFA", "--data", "0000", "PROG"}, ZRCRUN_NOT_LOADED, "",
                "zrcrun: PROG.ZRC: cannot load: the code image does not fit below 10000h\n"}), CaseName);

// The image is 11 bytes with the loader's zero; at 7FF5 it ends right below the data region.
TEST(Layout, ImageEndingAtTheDataRegionLoads) {
  ScratchDir dir;
  dir.Write("PROG.ZRC", kProgram);
  // 7FF5 + 0B = 8000, so the last image byte is at 7FFF; one higher and the loader's zero would
  // fall on the region's first byte. The nop keeps the unbound INTR 2 from ending the run with an
  // error.
  EXPECT_EQ(RunRunner(dir, {"--base", "7FF5", "--unbound", "nop", "PROG"}).status, ZRCRUN_END);
}

// The data region elsewhere: the frame moves with it, and the dump shows it there.
TEST(Layout, DataRegionAndBaseMoved) {
  ScratchDir dir;
  dir.Write("PROG.ZRC", kProgram);
  RunnerResult run = RunRunner(dir, {"--base", "0000", "--data", "4000", "--data-size", "0010", "--dump",
                                     "--unbound", "nop", "PROG"});
  EXPECT_EQ(run.status, ZRCRUN_END);
  // ENTER 7 gives the frame its length, and STOS 5 stores the word 0005 at offset 5, low byte
  // first: 05 at 4005 and 00 at 4006.
  EXPECT_EQ(run.err, "global frame at 4000, 7 bytes:\n4000: 00 00 00 00 00 05 00\n");
}

TEST(Report, RuntimeErrorLine) {
  ScratchDir dir;
  dir.Write("PROG.ZRC", kProgram);
  RunnerResult run = RunRunner(dir, {"PROG"});
  EXPECT_EQ(run.status, ZRCRUN_RUNTIME_ERROR);
  // INTR 2 is the fifth instruction. Its place is given as an offset in the image, not as a memory
  // address, which would include the base.
  EXPECT_EQ(run.err, "zrcrun: runtime error 11: UNBOUND INTR 2 at 0007 (step 5)\n");
}

// The default limit stops an endless loop at step 10000000, before the instruction.
TEST(Report, DefaultStepLimit) {
  ScratchDir dir;
  dir.Write("LOOP.ZRC", "\r\n;00002300$");  // JMPB 0: jumps to itself
  RunnerResult run = RunRunner(dir, {"LOOP"});
  EXPECT_EQ(run.status, ZRCRUN_RUNTIME_ERROR);
  EXPECT_EQ(run.err, "zrcrun: runtime error 1: STEP LIMIT at 0000 (step 10000000)\n");
}

TEST(Report, StepsOption) {
  ScratchDir dir;
  dir.Write("LOOP.ZRC", "\r\n;00002300$");
  EXPECT_EQ(RunRunner(dir, {"--steps", "7", "LOOP"}).err,
            "zrcrun: runtime error 1: STEP LIMIT at 0000 (step 7)\n");
  // A limit of 0 is checked in the parser alone, because running this loop without a limit would
  // never return.
  RunOptions options;
  const char* argv[] = {"zrcrun", "--steps", "0", "LOOP"};
  ASSERT_TRUE(ParseCommandLine(4, argv, options, stderr));
  EXPECT_EQ(options.stepLimit, NO_STEP_LIMIT);
}

TEST(Report, DumpAndPeekAfterTheEnd) {
  ScratchDir dir;
  dir.Write("PROG.ZRC", kProgram);
  // The first peek starts two bytes below the default base of 0100, so it shows both unused memory
  // and the first image bytes; the second asks for 18 bytes, a decimal count, so that it needs a
  // second row.
  RunnerResult run = RunRunner(dir, {"--intr", "2=putc", "--dump", "--peek", "00FE:4", "--peek", "8005:18", "PROG"});
  EXPECT_EQ(run.status, ZRCRUN_END);
  // Bytes outside the image and the data region print as "--". Rows hold 16 bytes counted from the
  // requested address, so the second row starts at 8015, not at a multiple of 16.
  EXPECT_EQ(run.err,
            "global frame at 8000, 7 bytes:\n"
            "8000: 00 00 00 00 00 05 00\n"
            "00FE: -- -- 09 07\n"
            "8005: 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
            "8015: 00 00\n");
}

// Memory stays as it was at the failure, and is shown after the error line.
TEST(Report, DumpAfterARuntimeError) {
  ScratchDir dir;
  dir.Write("PROG.ZRC", kProgram);
  RunnerResult run = RunRunner(dir, {"--dump", "PROG"});
  // The 05 is there because STOS ran at step 3, before the failure at step 5.
  EXPECT_EQ(run.err,
            "zrcrun: runtime error 11: UNBOUND INTR 2 at 0007 (step 5)\n"
            "global frame at 8000, 7 bytes:\n"
            "8000: 00 00 00 00 00 05 00\n");
}

TEST(Report, TraceLines) {
  ScratchDir dir;
  dir.Write("PROG.ZRC", kProgram);
  RunnerResult run = RunRunner(dir, {"--trace", "--intr", "2=putc", "PROG"});
  EXPECT_EQ(run.out, "A");
  // Each line shows the state before its instruction runs: the stack depth in bytes, then the top
  // word if there is one. The 0005 pushed at step 2 therefore first appears at step 3, and the 65
  // pushed at step 4 appears as 0041 at step 5.
  EXPECT_EQ(run.err,
            "       1 0000  ENTER 7                [0]\n"
            "       2 0002  PUSHS 5                [0]\n"
            "       3 0003  STOS 5                 [2] 0005\n"
            "       4 0005  PUSHB 65               [0]\n"
            "       5 0007  INTR 2                 [2] 0041\n"
            "       6 0009  RET                    [0]\n");
}

// Operands decoded: levels and offsets, targets as offsets, relocated words after "*",
// reals as values.
TEST(Report, TraceDecodesOperands) {
  ScratchDir dir;
  // A JMP over a table at 0003 whose address PUSHW and PUSHR push; FORNEXT at level 2
  // finds no display entry.
  dir.Write("PROG.ZRC", "\r\n;000007*0005" "3412" "0B*0003" "2C8060000000" "2C*0003000000" "1902010A01$");
  // The literals are split by instruction but join into one record. The JMP skips the table bytes
  // 34 12. The FORNEXT target is written without relocation as 010A, an address that already
  // includes the base 0100.
  RunnerResult run = RunRunner(dir, {"--trace", "PROG"});
  // The relocated word 0003 is on the stack as 0103, the base added, though the trace prints it as
  // *0003; likewise 010A prints as the offset 000A. The depth goes 2, 7, 12 because a real takes
  // five bytes.
  EXPECT_EQ(run.err,
            "       1 0000  JMP 0005               [0]\n"
            "       2 0005  PUSHW *0003            [0]\n"
            "       3 0008  PUSHR 1.5              [2] 0103\n"
            "       4 000E  PUSHR *0003            [7] 0000\n"
            "       5 0014  FORNEXT 2,1 000A       [12] 0000\n"
            "zrcrun: runtime error 10: BAD LEVEL at 0014 (step 5)\n");
}

// Starts the built program rather than calling its body, so the process's own exit status and
// console output are covered.
TEST(Executable, HelpAndVersion) {
  ScratchDir dir;
  ProgramRun help = RunExecutable(dir, ZRCRUN_PATH, {"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.console, ZRCRUN_USAGE);
  ProgramRun version = RunExecutable(dir, ZRCRUN_PATH, {"--version"}, "");
  EXPECT_EQ(version.status, 0);
  // Searching from position 0 accepts the text only at the very start, and leaves what follows the
  // prefix free to change.
  EXPECT_EQ(version.console.rfind("zrcrun (MERVO tool chain) ", 0), 0u) << version.console;
}

TEST(Executable, RunsAProgram) {
  ScratchDir dir;
  // The file is lower case and the argument upper case, the reverse of NameWithoutRegardToCase, so
  // matching has to ignore case in both directions.
  dir.Write("prog.zrc", kProgram);
  ProgramRun run = RunExecutable(dir, ZRCRUN_PATH, {"--intr", "2=putdec", "PROG"}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "65");
}

}  // namespace
