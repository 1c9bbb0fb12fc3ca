// The standard streams and special files: a closed stream is never taken by a file, a
// full standard output fails the run, special files are not read as sources, a console
// that never ends a line cannot stall a prompt, and every I/O error says on standard
// error which file failed and why.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_case.h"
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"

namespace {

const std::string kBanner = "\r\n-- MERVO INTERPRETED COMPILER, VER 6.5 --\r\n";
const std::string kIoError = "\x07\r\nERROR 3: I/O ERROR \r\n";

using Stream = ChildStream;

int RunWithStreams(const ScratchDir& dir, Tool tool, const std::vector<std::string>& args,
                   Stream in, Stream out, Stream err) {
  return RunChild({.program = ToolPath(tool), .args = args, .dir = dir.Path(), .in = in,
                   .out = out, .err = err});
}

TEST(StandardStreams, ClosedStreamsAreNotTakenByTheZrcFile) {
  ScratchDir closed;
  closed.Write("PROG.MRV", "int X;\r\nbegin X:= 2+3 end");
  ScratchDir open;
  open.Write("PROG.MRV", "int X;\r\nbegin X:= 2+3 end");
  ASSERT_EQ(RunWithStreams(closed, Tool::Compiler, {"PROG", "/L"}, {}, {}, {}), 0);
  ProgramRun reference = RunExecutable(open, ToolPath(Tool::Compiler), {"PROG", "/L"}, "");
  ASSERT_EQ(reference.status, 0);
  // The listing went nowhere: the ZRC file holds the ZRC text only.
  EXPECT_EQ(Visible(closed.ReadAll().at("PROG.ZRC")), Visible(reference.files.at("PROG.ZRC")));
}

TEST(StandardStreams, ThePromptsAnswerIsNeverReadFromTheSource) {
  ScratchDir dir;
  dir.Write("PROG.MRV", "begin Y end\r\nY\r\nY\r\n");
  // The undeclared name is an error; with standard input closed the answer is the end of
  // input, which goes on, and the run still fails.
  EXPECT_EQ(RunWithStreams(dir, Tool::Compiler, {"PROG"}, {}, {"out", O_WRONLY | O_CREAT}, {}),
            1);
  std::string out = dir.ReadAll().at("out");
  EXPECT_NE(out.find("ATTEMPT TO CONTINUE (Y/N)? \r\n"), std::string::npos) << Visible(out);
}

TEST(StandardStreams, AFullStandardOutputFailsTheRun) {
  ScratchDir dir;
  dir.Write("PROG.MRV", "begin end");
  EXPECT_EQ(RunWithStreams(dir, Tool::Compiler, {"PROG"}, {"/dev/null"},
                           {"/dev/full", O_WRONLY}, {"err", O_WRONLY | O_CREAT}),
            1);
  EXPECT_EQ(dir.ReadAll().at("err"),
            "compiler: standard output: cannot write: No space left on device\n");
}

TEST(StandardStreams, AConsoleLineWithoutEndCannotStallAPrompt) {
  ScratchDir dir;
  dir.Write("PROG.MRV", "begin Y end");
  // Lines of NUL characters never answer "Y": the run stops at the first prompt.
  EXPECT_EQ(RunWithStreams(dir, Tool::Compiler, {"PROG"}, {"/dev/zero"}, {"/dev/null", O_WRONLY},
                           {"/dev/null", O_WRONLY}),
            1);
}

// A special file is no source: it is refused at once instead of blocking or never ending.
TEST(SpecialFiles, AreNotReadAsSources) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir.Path() + "/FIFO.MRV").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir.Path() + "/ZERO.MRV").c_str()), 0);
  for (const char* name : {"FIFO", "ZERO"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RunWithStreams(dir, Tool::Compiler, {name}, {"/dev/null"}, {"out", O_WRONLY | O_CREAT | O_TRUNC},
                             {"err", O_WRONLY | O_CREAT | O_TRUNC}),
              1);
    FileSet files = dir.ReadAll();
    EXPECT_EQ(Visible(files.at("out")), Visible(kIoError));
    EXPECT_EQ(files.at("err"), "compiler: " + std::string(name) +
                                   ".MRV: cannot open: not a regular file\n");
  }
}

TEST(IoErrorCauses, NameTheFileAndTheReason) {
  ExpectRun({.name = "a missing source", .args = {"NOPE"}, .console = kIoError, .status = 1,
             .errors = "compiler: NOPE.MRV: cannot open: No such file or directory\n"});
  ExpectRun({.name = "a directory as source", .given = {{"PROG.MRV/x", ""}}, .args = {"PROG"},
             .console = kIoError, .status = 1,
             .errors = "compiler: PROG.MRV: cannot open: Is a directory\n"});
  ExpectRun({.name = "a read past the end", .given = {{"PROG.MRV", "x"}}, .args = {"PROG"},
             .console = kBanner + kIoError, .status = 1,
             .errors = "compiler: PROG.MRV: cannot read: read past the end of the file\n"
                       "PROG.MRV:1:2: fatal: I/O ERROR\nx\n ^\n"});
  ExpectRun({.name = "a missing ZRC file", .tool = Tool::Sxload, .args = {"NOPE"},
             .console = "\r\n-- ZRC LOADER FOR SX, VER 0.3 --\r\n\r\n" + kIoError, .status = 1,
             .errors = "sxload: NOPE.ZRC: cannot open: No such file or directory\n"});
}

}  // namespace
