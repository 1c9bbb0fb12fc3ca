// Faults around the output files: a run that fails or is stopped never leaves a
// truncated ZRC or assembly file in place of the previous one, nor a temporary file
// behind; names that would reach the disk cut are refused before anything is created;
// special files and directories where a file must be are refused.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_case.h"
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"

namespace {

const std::string kBanner = "\r\n-- MERVO INTERPRETED COMPILER, VER 6.5 --\r\n";
const std::string kLoaderBanner = "\r\n-- ZRC LOADER FOR SX, VER 0.3 --\r\n\r\n";
const std::string kIoError = "\x07\r\nERROR 3: I/O ERROR \r\n";
const std::string kPrompt = "What is the execution base address (PROGLO)? $";

// A program whose ZRC text is far longer than a few kilobytes: 3000 assignments.
std::string LongProgram() {
  std::string source = "int X;\r\nbegin\r\n";
  for (int i = 0; i < 3000; ++i) source += "X:= X+1;\r\n";
  return source + "X:= 0\r\nend\r\n";
}

// A ZRC file of 600 code bytes: its assembly text is 601 data lines.
std::string LongZrc() { return "\r\n;0000" + std::string(1200, '1') + "$"; }

TEST(OutputFaults, ARuntimeErrorLeavesThePreviousZrcFile) {
  ExpectRun({.name = "a read past the end", .given = {{"PROG.MRV", "x"}, {"PROG.ZRC", "old"}},
             .args = {"PROG"}, .console = kBanner + kIoError, .status = 1});
}

// A declined prompt ends the run as the compiler ends it: the ZRC file is what was written.
TEST(OutputFaults, ADeclinedPromptStillReplacesTheZrcFile) {
  ExpectRun({.name = "declined", .given = {{"PROG.MRV", "begin Y end"}, {"PROG.ZRC", "old"}},
             .args = {"PROG"}, .input = "n\n",
             .console = kBanner + "begin Y \r\n\x07\r\n***** ERROR NO. 10 *****\r\n"
                                  "UNDECLARED NAME\r\nATTEMPT TO CONTINUE (Y/N)? n\r\n",
             .status = 1, .made = {{"PROG.ZRC", ""}}});
}

// Declined after many kilobytes of ZRC text: the file holds the whole blocks of the
// output buffer written so far, as the device wrote them, the start of what the program
// without the error compiles to.
TEST(OutputFaults, ADeclinedPromptLeavesTheBlocksWritten) {
  std::string program = LongProgram();
  ScratchDir whole;
  whole.Write("PROG.MRV", program);
  ProgramRun complete = RunExecutable(whole, ToolPath(Tool::Compiler), {"PROG"}, "");
  const std::string& zrc = complete.files["PROG.ZRC"];
  ASSERT_GT(zrc.size(), 8192u);
  ScratchDir dir;
  dir.Write("PROG.MRV", program.replace(program.rfind("X:= 0"), 1, "Y"));
  ProgramRun declined = RunExecutable(dir, ToolPath(Tool::Compiler), {"PROG"}, "n\n");
  EXPECT_EQ(declined.status, 1);
  const std::string& kept = declined.files["PROG.ZRC"];
  EXPECT_EQ(kept.size() % 1024, 0u);
  EXPECT_GT(kept.size() + 1024, zrc.size() - 64);  // the error is in the last statement
  EXPECT_EQ(kept, zrc.substr(0, kept.size()));
}

TEST(OutputFaults, AFileSizeLimitLeavesThePreviousOutput) {
  {
    SCOPED_TRACE("compiler");
    ScratchDir dir;
    dir.WriteAll({{"PROG.MRV", LongProgram()}, {"PROG.ZRC", "old"}});
    int status = RunChild({.program = ToolPath(Tool::Compiler), .args = {"PROG"},
                           .dir = dir.Path(), .in = {"/dev/null"},
                           .out = {"/dev/null", O_WRONLY}, .err = {"/dev/null", O_WRONLY},
                           .fileSizeLimit = 4096});
    EXPECT_EQ(status, 1);
    FileSet files = dir.ReadAll();
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(files["PROG.ZRC"], "old");
  }
  {
    SCOPED_TRACE("sxload");
    ScratchDir dir;
    dir.WriteAll({{"PROG.ZRC", LongZrc()}, {"PROG.ASM", "old"}, {"PROG.BAK", "older"}});
    dir.Write("in", "400\n");
    int status = RunChild({.program = ToolPath(Tool::Sxload), .args = {"PROG"},
                           .dir = dir.Path(), .in = {"in"}, .out = {"/dev/null", O_WRONLY},
                           .err = {"/dev/null", O_WRONLY}, .fileSizeLimit = 4096});
    EXPECT_EQ(status, 1);
    FileSet files = dir.ReadAll();
    EXPECT_EQ(files.size(), 4u);  // the input, the old output and backup, and "in"
    EXPECT_EQ(files["PROG.ASM"], "old");
    EXPECT_EQ(files["PROG.BAK"], "older");
  }
}

// Stopped while it waits at the continue prompt, the compiler deletes what it wrote and
// the previous ZRC file stays.
TEST(OutputFaults, ASignalLeavesThePreviousZrcFile) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    ScratchDir dir;
    dir.WriteAll({{"PROG.MRV", "begin Y;\r\n" + LongProgram()}, {"PROG.ZRC", "old"}});
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    pid_t pid = StartChild({.program = ToolPath(Tool::Compiler), .args = {"PROG"},
                            .dir = dir.Path(), .out = {"out", O_WRONLY | O_CREAT},
                            .err = {"/dev/null", O_WRONLY}, .stdinPipe = input[0]});
    close(input[0]);
    bool waiting = false;
    for (int i = 0; i < 500 && !waiting; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      waiting = ReadFileBytes(dir.Path() + "/out").find("(Y/N)? ") != std::string::npos;
    }
    EXPECT_TRUE(waiting);
    kill(pid, sig);
    EXPECT_EQ(WaitChild(pid), 128 + sig);
    close(input[1]);
    FileSet files = dir.ReadAll();
    EXPECT_EQ(files.size(), 3u);  // the source, the old ZRC file, "out"
    EXPECT_EQ(files["PROG.ZRC"], "old");
  }
}

TEST(OutputFaults, PlacesWhereAFileCannotBeCreatedAreRefused) {
  ExpectRun({.name = "the ZRC file is a directory",
             .given = {{"PROG.MRV", "begin end"}, {"PROG.ZRC/x", "mine"}}, .args = {"PROG"},
             .console = kIoError, .status = 1,
             .errors = "compiler: PROG.ZRC: cannot create: Is a directory\n"});
  ExpectRun({.name = "the temporary output is a directory", .tool = Tool::Sxload,
             .given = {{"PROG.ZRC", "\r\n;000001$"}, {"PROG.$$$/x", "mine"}}, .args = {"PROG"},
             .console = kLoaderBanner + kIoError, .status = 1,
             .errors = "sxload: PROG.$$$: cannot create: Is a directory\n"});
}

// A name that the file layer would cut opens or creates nothing.
TEST(OutputFaults, CutNamesAreRefusedBeforeAnythingIsCreated) {
  ExpectRun({.name = "a byte with bit 7 in the source name", .given = {{"C.MRV", "begin end"}},
             .args = {"C\xC3\xBC"}, .console = kIoError, .status = 1,
             .errors = "compiler: C\xC3\xBC.MRV: cannot open: the name would lose its "
                       "extension\n"});
  ExpectRun({.name = "a comma in the name", .given = {{"PROG", "begin end"}}, .args = {"PROG,X"},
             .console = kIoError, .status = 1,
             .errors = "compiler: PROG,X.MRV: cannot open: the name would lose its "
                       "extension\n"});
}

// A name given with its extension is checked as one without: no other file is compiled
// in its place, and no ZRC file is made.
TEST(OutputFaults, CutNamesWithAnExtensionAreRefusedToo) {
  const std::string stem(75, 'A');
  const std::string lost = ": cannot open: the name would lose its extension\n";
  struct Row {
    std::string name, arg, otherFile, errors;
  };
  const Row rows[] = {
      {"a comma in the extension", "PROG.M,RV", "PROG.M", "PROG.M,RV" + lost},
      {"a byte with bit 7 as the last", "PROG.MR\xD6", "PROG.MRV", "PROG.MR\xD6" + lost},
      {"a byte with bit 7 inside", "PR\xCFG.MRV", "PRO", "PR\xCFG.MRV" + lost},
      // " " and 79 characters: the tail's cut at 78 would leave the name without its "RV".
      {"79 characters", stem + ".MRV", stem + ".M",
       stem + ".MRV: cannot open: the name is too long: 79 characters with its extension, 77 "
              "at most (-C DIR changes to DIR first)\n"},
  };
  for (const Row& r : rows) {
    ExpectRun({.name = r.name, .given = {{r.otherFile, "begin end"}}, .args = {r.arg},
               .console = kIoError, .status = 1, .errors = "compiler: " + r.errors});
  }
}

TEST(SpecialFiles, AreNoIncludeFilesAndNoZrcFiles) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir.Path() + "/FIFO.MRV").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir.Path() + "/PIPE.ZRC").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir.Path() + "/ZERO.MRV").c_str()), 0);
  dir.Write("PROG.MRV", "include FIFO;\r\ninclude ZERO;\r\nbegin end");
  ProgramRun compile = RunExecutable(dir, ToolPath(Tool::Compiler), {"PROG"}, "Y\nY\n");
  EXPECT_EQ(compile.status, 1);
  const std::string report = "\x07\r\n***** ERROR NO. 70 *****\r\nBAD FILE SPEC\r\n"
                             "ATTEMPT TO CONTINUE (Y/N)? Y\r\n";
  // Each report replays what the ring kept of the source read so far.
  EXPECT_EQ(Visible(compile.console),
            Visible(kBanner + "include FIFO;\r\n" + report + "include FIFO;\r\ninclude ZERO;\r\n" +
                    report + "\r\nPROGRAM LENGTH:  4\r\nERRORS DETECTED: 2\r\n"));
  ProgramRun load = RunExecutable(dir, ToolPath(Tool::Sxload), {"PIPE"}, "400\n");
  EXPECT_EQ(load.status, 1);
  EXPECT_EQ(Visible(load.console), Visible(kLoaderBanner + kIoError));
}

}  // namespace
