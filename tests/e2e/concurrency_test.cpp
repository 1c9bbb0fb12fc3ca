// Two runs at once on one output: two compilers writing one ZRC file, two loaders writing
// one assembly file. Every round ends with one whole output in place, each status says
// what its run did, and no temporary file stays behind.
#include <fcntl.h>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_case.h"
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"

namespace {

constexpr int kRounds = 100;

// A program of n assignments to X with the constant c: long enough that its ZRC text
// takes many output blocks.
std::string Program(int n, int c) {
  std::string source = "int X;\r\nbegin\r\n";
  for (int i = 0; i < n; ++i) source += "X:= X+" + std::to_string(c) + ";\r\n";
  return source + "X:= 0\r\nend\r\n";
}

// A ZRC file of 600 code bytes, all the digit d twice: 601 data lines of assembly.
std::string Zrc(char d) { return "\r\n;0000" + std::string(1200, d) + "$"; }

// What a run alone makes of the files: the reference a concurrent run must match whole.
std::string RunAlone(Tool tool, const FileSet& given, const std::vector<std::string>& args,
                     const std::string& made) {
  ScratchDir dir;
  dir.WriteAll(given);
  ProgramRun run = RunExecutable(dir, ToolPath(tool), args, "400\n");
  EXPECT_EQ(run.status, 0);
  return run.files[made];
}

struct Pair {
  int first, second;
};

Pair RunTogether(const ScratchDir& dir, Tool tool, const std::vector<std::string>& first,
                 const std::vector<std::string>& second) {
  pid_t a = StartChild({.program = ToolPath(tool), .args = first, .dir = dir.Path(), .in = {"in"},
                        .out = {"/dev/null", O_WRONLY}, .err = {"/dev/null", O_WRONLY}});
  pid_t b = StartChild({.program = ToolPath(tool), .args = second, .dir = dir.Path(), .in = {"in"},
                        .out = {"/dev/null", O_WRONLY}, .err = {"/dev/null", O_WRONLY}});
  return {WaitChild(a), WaitChild(b)};
}

// PROG reads PROG.MRV and PROG.SRC reads PROG.SRC; both write PROG.ZRC. Each puts its
// whole file in place at once, so the last one to finish is the one left.
TEST(Concurrency, TwoCompilersOnOneZrcFileLeaveOneWholeFile) {
  const FileSet given = {{"PROG.MRV", Program(2000, 1)}, {"PROG.SRC", Program(2000, 2)}, {"in", ""}};
  const std::string zrcs[] = {RunAlone(Tool::Compiler, given, {"PROG"}, "PROG.ZRC"),
                              RunAlone(Tool::Compiler, given, {"PROG.SRC"}, "PROG.ZRC")};
  ASSERT_NE(zrcs[0], zrcs[1]);
  ScratchDir dir;
  dir.WriteAll(given);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    Pair status = RunTogether(dir, Tool::Compiler, {"PROG"}, {"PROG.SRC"});
    EXPECT_EQ(status.first, 0);
    EXPECT_EQ(status.second, 0);
    FileSet files = dir.ReadAll();
    EXPECT_EQ(files.size(), 4u) << "a stand-in was left behind";
    // Compared with EXPECT_TRUE: the texts are too long to be shown.
    EXPECT_TRUE(files["PROG.ZRC"] == zrcs[0] || files["PROG.ZRC"] == zrcs[1])
        << "a torn ZRC file of " << files["PROG.ZRC"].size() << " bytes";
  }
}

// sxload A OUT and sxload B OUT: while one writes OUT.$$$ the other finds it in use and
// ends with status 1, changing nothing; runs that do not overlap both succeed, the
// first's text becoming the backup.
TEST(Concurrency, TwoLoadersOnOneOutputNeverLeaveATornOrMissingOne) {
  const FileSet given = {{"A.ZRC", Zrc('1')}, {"B.ZRC", Zrc('2')}, {"in", "400\n"}};
  const std::string asms[] = {RunAlone(Tool::Sxload, given, {"A", "OUT"}, "OUT.ASM"),
                              RunAlone(Tool::Sxload, given, {"B", "OUT"}, "OUT.ASM")};
  ScratchDir dir;
  dir.WriteAll(given);
  std::string previous = "old";
  dir.Write("OUT.ASM", previous);
  int overlapped = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    Pair status = RunTogether(dir, Tool::Sxload, {"A", "OUT"}, {"B", "OUT"});
    EXPECT_TRUE((status.first == 0 || status.first == 1) && (status.second == 0 || status.second == 1));
    EXPECT_TRUE(status.first == 0 || status.second == 0) << "both runs failed";
    FileSet files = dir.ReadAll();
    EXPECT_EQ(files.count("OUT.$$$"), 0u) << "the temporary file was left behind";
    const std::string& out = files["OUT.ASM"];
    const std::string& back = files["OUT.BAK"];
    if (status.first == 0 && status.second == 0) {
      EXPECT_TRUE((out == asms[0] && back == asms[1]) || (out == asms[1] && back == asms[0]));
    } else {
      ++overlapped;
      EXPECT_TRUE(out == asms[status.first == 0 ? 0 : 1]) << "the run that succeeded is not in place";
      EXPECT_TRUE(back == previous) << "the run that failed changed the backup";
    }
    previous = out;
  }
  std::printf("%d of %d rounds overlapped\n", overlapped, kRounds);
}

}  // namespace
