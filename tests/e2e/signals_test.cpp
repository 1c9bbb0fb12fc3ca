// Signals: every signal whose default action ends the process deletes the file a run is
// writing, leaves the previous output as it was, and ends the process by that signal,
// wherever it comes; a signal that was ignored when the program started stays ignored.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_case.h"
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"

namespace {

const int kStopSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE,   SIGQUIT, SIGALRM,
                            SIGXFSZ, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};

// A program whose ZRC text is far longer than one output block: n assignments.
std::string LongProgram(int n) {
  std::string source = "int X;\r\nbegin\r\n";
  for (int i = 0; i < n; ++i) source += "X:= X+1;\r\n";
  return source + "X:= 0\r\nend\r\n";
}

// A ZRC file of 600 code bytes: its assembly text is 601 data lines.
std::string LongZrc() { return "\r\n;0000" + std::string(1200, '1') + "$"; }

// WaitChild tells the deadline's SIGALRM apart; a SIGALRM sent by a case is that one too.
int EndedBy(int sig) { return sig == SIGALRM ? -1 : 128 + sig; }

bool WaitForText(const std::string& path, const std::string& text) {
  for (int i = 0; i < 500; ++i) {
    if (ReadFileBytes(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

struct Waiting {
  Tool tool;
  FileSet given;
  std::string prompt;  // what the program shows when it waits for its answer
};

// The compiler at its continue prompt, with its stand-in half written; the loader at its
// question, with its temporary file created.
const Waiting kWaiting[] = {
    {Tool::Compiler, {{"PROG.MRV", "begin Y;\r\n" + LongProgram(3000)}, {"PROG.ZRC", "old"}}, "(Y/N)? "},
    {Tool::Sxload, {{"PROG.ZRC", LongZrc()}, {"PROG.ASM", "old"}, {"PROG.BAK", "older"}}, "(PROGLO)? $"},
};

TEST(Signals, EachStopSignalLeavesThePreviousOutputAndNothingElse) {
  for (const Waiting& w : kWaiting) {
    for (int sig : kStopSignals) {
      SCOPED_TRACE(ToolPath(w.tool) + " " + strsignal(sig));
      ScratchDir dir;
      dir.WriteAll(w.given);
      int input[2];
      ASSERT_EQ(pipe(input), 0);
      pid_t pid = StartChild({.program = ToolPath(w.tool), .args = {"PROG"}, .dir = dir.Path(),
                              .out = {"out", O_WRONLY | O_CREAT}, .err = {"/dev/null", O_WRONLY},
                              .stdinPipe = input[0]});
      close(input[0]);
      EXPECT_TRUE(WaitForText(dir.Path() + "/out", w.prompt));
      kill(pid, sig);
      EXPECT_EQ(WaitChild(pid), EndedBy(sig));
      close(input[1]);
      FileSet expected = w.given;
      expected["out"] = ReadFileBytes(dir.Path() + "/out");
      EXPECT_EQ(dir.ReadAll(), expected);
    }
  }
}

// Standard output a pipe that nobody reads any more (as in "compiler PROG /L | head -1"):
// the write ends the process by SIGPIPE, and nothing is left behind.
TEST(Signals, AClosedPipeOnStandardOutputLeavesNothing) {
  for (const Waiting& w : kWaiting) {
    SCOPED_TRACE(ToolPath(w.tool));
    ScratchDir dir;
    dir.WriteAll(w.given);
    dir.Write("in", "Y\n400\n");
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    close(output[0]);
    std::vector<std::string> args = {"PROG"};
    if (w.tool == Tool::Compiler) args.push_back("/L");
    int status = RunChild({.program = ToolPath(w.tool), .args = args, .dir = dir.Path(), .in = {"in"},
                           .err = {"/dev/null", O_WRONLY}, .stdoutPipe = output[1]});
    close(output[1]);
    EXPECT_EQ(status, 128 + SIGPIPE);
    FileSet expected = w.given;
    expected["in"] = "Y\n400\n";
    EXPECT_EQ(dir.ReadAll(), expected);
  }
}

// A file size limit with SIGXFSZ at its default action: the signal ends the run, and the
// part of the output written up to the limit goes with it.
TEST(Signals, TheFileSizeSignalLeavesNothing) {
  const FileSet given[] = {{{"PROG.MRV", LongProgram(3000)}, {"PROG.ZRC", "old"}},
                           {{"PROG.ZRC", LongZrc()}, {"PROG.ASM", "old"}, {"PROG.BAK", "older"}}};
  const Tool tools[] = {Tool::Compiler, Tool::Sxload};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(ToolPath(tools[i]));
    ScratchDir dir;
    dir.WriteAll(given[i]);
    dir.Write("in", "400\n");
    int status = RunChild({.program = ToolPath(tools[i]), .args = {"PROG"}, .dir = dir.Path(),
                           .in = {"in"}, .out = {"/dev/null", O_WRONLY}, .err = {"/dev/null", O_WRONLY},
                           .fileSizeLimit = 4096, .fileSizeSignal = true});
    EXPECT_EQ(status, 128 + SIGXFSZ);
    FileSet expected = given[i];
    expected["in"] = "400\n";
    EXPECT_EQ(dir.ReadAll(), expected);
  }
}

// A shell without job control starts a background job with SIGINT and SIGQUIT ignored:
// the user's interrupt at the terminal must not end it. At the end of its input the
// compiler answers its prompt as for an empty line and finishes.
TEST(Signals, ASignalIgnoredAtTheStartStaysIgnored) {
  for (int sig : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    ScratchDir dir;
    dir.WriteAll({{"PROG.MRV", "begin Y end"}, {"PROG.ZRC", "old"}});
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);  // the child holds no write end: it sees the end
    pid_t pid = StartChild({.program = ToolPath(Tool::Compiler), .args = {"PROG"}, .dir = dir.Path(),
                            .out = {"out", O_WRONLY | O_CREAT}, .err = {"/dev/null", O_WRONLY},
                            .stdinPipe = input[0], .ignoredSignal = sig});
    close(input[0]);
    EXPECT_TRUE(WaitForText(dir.Path() + "/out", "(Y/N)? "));
    kill(pid, sig);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int wstatus = 0;
    EXPECT_EQ(waitpid(pid, &wstatus, WNOHANG), 0) << "the ignored signal ended the compiler";
    close(input[1]);
    EXPECT_EQ(WaitChild(pid), 1);  // it reported an error
    FileSet files = dir.ReadAll();
    EXPECT_EQ(files.size(), 3u);  // the source, the new ZRC file and "out"
  }
}

// The compiler run in the directory and sent SIGTERM after the wait (microseconds): its
// wait status as WaitChild gives it.
int CompileStoppedAfter(const ScratchDir& dir, const std::vector<std::string>& args, int wait) {
  pid_t pid = StartChild({.program = ToolPath(Tool::Compiler), .args = args, .dir = dir.Path(),
                          .in = {"/dev/null"}, .out = {"/dev/null", O_WRONLY},
                          .err = {"/dev/null", O_WRONLY}});
  std::this_thread::sleep_for(std::chrono::microseconds(wait));
  kill(pid, SIGTERM);
  return WaitChild(pid);
}

// A signal at any moment of a compile: the ZRC file is the previous one or the whole new
// one, a finished run has the new one, and there is never a third file.
TEST(Signals, ASignalAtAnyMomentLeavesOneWholeFileOrThePreviousOne) {
  const std::string source = LongProgram(10000);
  ScratchDir reference;
  reference.Write("PROG.MRV", source);
  ASSERT_EQ(RunExecutable(reference, ToolPath(Tool::Compiler), {"PROG"}, "").status, 0);
  const std::string whole = reference.ReadAll()["PROG.ZRC"];
  std::mt19937 random(25);
  std::uniform_int_distribution<int> delay(0, 40000);  // microseconds
  for (int round = 0; round < 20; ++round) {
    int wait = delay(random);
    SCOPED_TRACE(wait);
    ScratchDir dir;
    dir.WriteAll({{"PROG.MRV", source}, {"PROG.ZRC", "old"}});
    int status = CompileStoppedAfter(dir, {"PROG"}, wait);
    FileSet files = dir.ReadAll();
    EXPECT_EQ(files.size(), 2u);
    // Compared with EXPECT_TRUE: the ZRC text is too long to be shown.
    if (status == 0) {
      EXPECT_TRUE(files["PROG.ZRC"] == whole) << "a finished run left a ZRC file that is not whole";
    } else {
      // Stopped after the new file was in place, the run may end by the signal too.
      EXPECT_EQ(status, 128 + SIGTERM);
      EXPECT_TRUE(files["PROG.ZRC"] == "old" || files["PROG.ZRC"] == whole)
          << "a stopped run left a torn ZRC file of " << files["PROG.ZRC"].size() << " bytes";
    }
  }
}

// With the debug information the two files are replaced in turn, the ZRC file first: a
// signal at any moment leaves each file the previous one or the whole new one, never the
// new debug information beside the previous ZRC file, and never a stand-in of either.
// The information names the working directory, so every run is made in the same one.
TEST(Signals, ASignalAtAnyMomentLeavesTheDebugInformationWithItsZrcFile) {
  const std::string source = LongProgram(10000);
  const std::vector<std::string> args = {"--debug-info", "PROG.DBG", "PROG"};
  const FileSet previous = {{"PROG.MRV", source}, {"PROG.ZRC", "old"}, {"PROG.DBG", "old"}};
  ScratchDir dir;
  dir.WriteAll(previous);
  ASSERT_EQ(RunExecutable(dir, ToolPath(Tool::Compiler), args, "").status, 0);
  FileSet whole = dir.ReadAll();
  std::mt19937 random(31);
  std::uniform_int_distribution<int> delay(0, 60000);  // microseconds
  for (int round = 0; round < 20; ++round) {
    int wait = delay(random);
    SCOPED_TRACE(wait);
    for (const auto& [name, bytes] : dir.ReadAll()) unlink((dir.Path() + "/" + name).c_str());
    dir.WriteAll(previous);
    int status = CompileStoppedAfter(dir, args, wait);
    FileSet files = dir.ReadAll();
    EXPECT_EQ(files.size(), 3u);
    bool zrcNew = files["PROG.ZRC"] == whole["PROG.ZRC"];
    bool dbgNew = files["PROG.DBG"] == whole["PROG.DBG"];
    EXPECT_TRUE(zrcNew || files["PROG.ZRC"] == "old") << "a torn ZRC file";
    EXPECT_TRUE(dbgNew || files["PROG.DBG"] == "old") << "torn debug information";
    EXPECT_TRUE(zrcNew || !dbgNew) << "new debug information beside the previous ZRC file";
    if (status == 0) EXPECT_TRUE(zrcNew && dbgNew);
    else EXPECT_EQ(status, 128 + SIGTERM);
  }
}
}  // namespace
