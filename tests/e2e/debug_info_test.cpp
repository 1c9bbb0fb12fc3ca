// compiler --debug-info: every example compiles to the same ZRC bytes and console text
// with and without it, optimised and not; the records of small programs worked out by
// hand; the file left alone when the ZRC file is not replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_paths.h"
#include "tests/e2e/e2e_case.h"
#include "tests/support/program_run.h"
#include "zrc/debug_info.h"

namespace fs = std::filesystem;

namespace {

struct Compiled {
  ProgramRun run;
  std::string records;  // the debug information without its header and directory
};

Compiled CompileWithInfo(const std::string& source, std::vector<std::string> args, const FileSet& more = {}) {
  ScratchDir dir;
  dir.Write("PROG.MRV", source);
  dir.WriteAll(more);
  args.insert(args.begin(), {"--debug-info", "PROG.DBG"});
  Compiled c{RunExecutable(dir, COMPILER_PATH, args, ""), ""};
  std::string text = c.run.files["PROG.DBG"];
  size_t files = text.find("\nfile ");
  if (files != std::string::npos) c.records = text.substr(files + 1);
  return c;
}

TEST(DebugInfo, EveryExampleCompilesToTheSameBytesWithIt) {
  bool any = false;
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".mrv") continue;
    any = true;
    std::string stem = entry.path().stem().string();
    for (std::string option : {"", "/O"}) {
      SCOPED_TRACE(stem + " " + option);
      ScratchDir plainDir, infoDir;
      std::string source = ReadFileBytes(entry.path().string());
      plainDir.Write(stem + ".mrv", source);
      infoDir.Write(stem + ".mrv", source);
      std::vector<std::string> args = {stem};
      if (!option.empty()) args.push_back(option);
      ProgramRun plain = RunExecutable(plainDir, COMPILER_PATH, args, "");
      args.insert(args.begin(), {"--debug-info", stem + ".dbg"});
      ProgramRun info = RunExecutable(infoDir, COMPILER_PATH, args, "");
      EXPECT_EQ(info.console, plain.console);
      EXPECT_EQ(info.status, plain.status);
      EXPECT_EQ(info.files[stem + ".ZRC"], plain.files[stem + ".ZRC"]);
      DebugInfo parsed;
      std::string error;
      ASSERT_TRUE(ParseDebugInfo(info.files[stem + ".dbg"], parsed, error)) << error;
      EXPECT_EQ(parsed.files, std::vector<std::string>{stem + ".mrv"});
      EXPECT_FALSE(parsed.lines.empty());
    }
  }
  EXPECT_TRUE(any);
}

struct RecordCase {
  std::string name;
  std::string source;
  std::vector<std::string> args;
  std::string records;
  FileSet includes;
};

// Addresses from the code of each program: ENTER 07 at 0, then the body.
const RecordCase kRecordCases[] = {
    // PUSHS 5 at 0002 after the folding of 2+3; the compound statement and the
    // assignment start together, and the assignment's place is kept.
    {"FoldedAssignment", "int X;\r\nbegin X:= 2+3 end\r\n", {"PROG"},
     "file PROG.MRV\nvar - X 0 0005 int local\nL 0002 2 7\n"},
    // X:= X compiles to nothing when optimised: the next statement takes its address.
    {"AssignmentTakenBack", "int X;\r\nbegin X:= X; X:= 1 end\r\n", {"PROG"},
     "file PROG.MRV\nvar - X 0 0005 int local\nL 0002 2 14\n"},
    // Not optimised, LODS 05 at 0002 and STOS 05 at 0003: X:= 1 starts at 0005.
    {"AssignmentKeptUnderO", "int X;\r\nbegin X:= X; X:= 1 end\r\n", {"PROG", "/O"},
     "file PROG.MRV\nvar - X 0 0005 int local\nL 0002 2 7\nL 0005 2 14\n"},
    // JMP 000A at 0000; P at 0003: ENTER 02, LODS 00 at 0005, STOS 05, RET at 0008;
    // the body: ENTER 07 at 0009, PUSHS 3 at 000B, CALL at 000C.
    {"ProcedureWithArgument",
     "int X;\r\nproc P(A); int A;\r\n  X:= A;\r\nbegin\r\n  P(3)\r\nend\r\n", {"PROG"},
     "file PROG.MRV\nproc P 0003 0009 2 2 frame int 1 -\nvar 0 A 2 0000 int param\n"
     "var - X 0 0005 int local\nL 0005 3 3\nL 000B 5 3\n"},
    // A name is spelled as its declaration writes it, whatever its uses write.
    {"SpelledAsDeclared", "int CountOf;\r\nbegin COUNTOF:= 2+3 end\r\n", {"PROG"},
     "file PROG.MRV\nvar - CountOf 0 0005 int local\nL 0002 2 7\n"},
    // P comes from LIB.MRV, file 1: JMP 0009 at 0000; P: ENTER 02, PUSHS 1 at 0005,
    // STOS 00, RET at 0008; the body: ENTER 05 at 0009, CALL at 000B.
    {"ProcedureOfAnIncludeFile", "include LIB;\r\nbegin P end\r\n", {"PROG"},
     "file PROG.MRV\nfile LIB.MRV\nproc P 0003 0009 2 2 frame int 0 -\nvar 0 K 2 0000 int local\n"
     "L 0005 2 3 1\nL 000B 2 7\n",
     {{"LIB.MRV", "proc P; int K;\r\n  K:= 1;\r\n"}}},
};

class DebugRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(DebugRecords, AreAsWorkedOut) {
  const RecordCase& c = GetParam();
  Compiled compiled = CompileWithInfo(c.source, c.args, c.includes);
  EXPECT_EQ(compiled.run.status, 0) << Visible(compiled.run.console);
  EXPECT_EQ(compiled.records, c.records);
}

INSTANTIATE_TEST_SUITE_P(Compiler, DebugRecords, testing::ValuesIn(kRecordCases),
                         [](const auto& row) { return row.param.name; });

// The tools read the information beside the ZRC file: the runner's trace and its report
// of a runtime error name the source place, the disassembler shows the source lines.
const char kFailing[] = "int A, B;\r\nproc Fill; int K;\r\n  begin\r\n    B:= 0;\r\n    A:= 10 / B\r\n  end;\r\nbegin Fill end\r\n";

TEST(DebugInfo, TheRunnerNamesTheSourcePlaceOfARuntimeError) {
  ScratchDir dir;
  dir.Write("PROG.MRV", kFailing);
  ASSERT_EQ(RunExecutable(dir, COMPILER_PATH, {"--debug-info", "PROG.dbg", "PROG"}, "").status, 0);
  // JMP at 0000; Fill: ENTER 02, PUSHS 0, STOS 07, PUSHS 10 at 0008, LODS 07, DIV at 000A:
  // the ninth instruction run, after the main program's JMP, ENTER and CALL.
  ProgramRun run = RunExecutable(dir, ZRCRUN_PATH, {"PROG"}, "");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "zrcrun: runtime error 6: DIVISION BY ZERO at 000A (PROG.MRV:5:5, in procedure Fill) (step 9)\n");
  // Another compilation's information is refused, and the report is the plain one. The
  // lengths count the zero byte after the code: Fill's ends with RET at 000D, the main
  // program's ENTER 09, CALL (4 bytes) and RET at 0014; the new program's RET at 000D.
  dir.Write("PROG.MRV", "int A, B;\r\nbegin B:= 0; A:= 1; A:= 10 / B end\r\n");
  ASSERT_EQ(RunExecutable(dir, COMPILER_PATH, {"PROG"}, "").status, 0);
  run = RunExecutable(dir, ZRCRUN_PATH, {"PROG"}, "");
  EXPECT_EQ(run.errors,
            "zrcrun: PROG.dbg: debug information of another compilation: its program has 22 bytes, PROG.ZRC 15 "
            "(the run goes on without it)\n"
            "zrcrun: runtime error 6: DIVISION BY ZERO at 000A (step 8)\n");
}

TEST(DebugInfo, TheTraceShowsWhereEachStatementStarts) {
  ScratchDir dir;
  dir.Write("PROG.MRV", "int X;\r\nbegin X:= 2+3 end\r\n");
  ASSERT_EQ(RunExecutable(dir, COMPILER_PATH, {"--debug-info", "PROG.DBG", "PROG"}, "").status, 0);
  ProgramRun run = RunExecutable(dir, ZRCRUN_PATH, {"--trace", "PROG"}, "");
  EXPECT_EQ(run.errors,
            "       1 0000  ENTER 7                [0]\n"
            "       2 0002  PUSHS 5                [0]  PROG.MRV:2:7\n"
            "       3 0003  STOS 5                 [2] 0005\n"
            "       4 0005  RET                    [0]\n");
}

TEST(DebugInfo, TheListingShowsTheSourceBeforeItsCode) {
  ScratchDir dir;
  dir.Write("PROG.MRV", "int X;\r\nbegin X:= 2+3 end\r\n");
  ASSERT_EQ(RunExecutable(dir, COMPILER_PATH, {"--debug-info", "PROG.dbg", "PROG"}, "").status, 0);
  ProgramRun run = RunExecutable(dir, ZRCDIS_PATH, {"--source", "PROG"}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("0000  09 07 "), std::string::npos) << run.console;
  EXPECT_NE(run.console.find("; PROG.MRV:1  int X;\n; PROG.MRV:2  begin X:= 2+3 end\n0002  46 "), std::string::npos)
      << run.console;
  ProgramRun without = RunExecutable(dir, ZRCDIS_PATH, {"--source", "--debug-info", "NONE.DBG", "PROG"}, "");
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(without.errors, "zrcdis: NONE.DBG: cannot read the debug information: No such file or directory\n");
}

// A run abandoned at its first error replaces no debug information: the old file stays.
TEST(DebugInfo, AnAbandonedRunLeavesTheOldFile) {
  ScratchDir dir;
  dir.Write("PROG.MRV", "begin X:= 1 end\r\n");
  dir.Write("PROG.DBG", "old");
  ProgramRun run = RunExecutable(dir, COMPILER_PATH, {"--debug-info", "PROG.DBG", "PROG"}, "N\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.files["PROG.DBG"], "old");
  for (const auto& [name, bytes] : run.files) EXPECT_EQ(name.find(".DBG."), std::string::npos) << name;
}

// Naming a source file, the main one or an included one, for the debug information ends
// the run with the I/O error, before anything is written: the ZRC file stays as it was.
TEST(DebugInfo, ASourceFileIsNeverWrittenOver) {
  for (std::string target : {"PROG.MRV", "DEFS.MRV"}) {
    SCOPED_TRACE(target);
    ScratchDir dir;
    dir.Write("PROG.MRV", "include DEFS;\r\nbegin X:= 1 end\r\n");
    dir.Write("DEFS.MRV", "int X;\r\n");
    dir.Write("PROG.ZRC", "old");
    ProgramRun run = RunExecutable(dir, COMPILER_PATH, {"--debug-info", target, "PROG"}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.files["PROG.MRV"], "include DEFS;\r\nbegin X:= 1 end\r\n");
    EXPECT_EQ(run.files["DEFS.MRV"], "int X;\r\n");
    EXPECT_EQ(run.files["PROG.ZRC"], "old");
    EXPECT_EQ(run.files.size(), 3u);
    EXPECT_NE(run.errors.find("compiler: " + target + ": cannot create: it is a source file"), std::string::npos)
        << run.errors;
  }
}

// The option stands before the name, as the host's options do; without its file name
// the run ends before anything is read or written.
TEST(DebugInfo, TheOptionWithoutANameIsRefused) {
  const std::vector<std::string> cases[] = {{"--debug-info"}, {"--debug-info=", "PROG"}};
  const char* const said[] = {"compiler: --debug-info needs a value (compiler --help lists the options)\n",
                              "compiler: --debug-info needs a file name (compiler --help lists the options)\n"};
  for (size_t i = 0; i < 2; ++i) {
    ScratchDir dir;
    dir.Write("PROG.MRV", "begin end\r\n");
    ProgramRun run = RunExecutable(dir, COMPILER_PATH, cases[i], "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(run.errors, said[i]);
    EXPECT_EQ(run.files.size(), 1u);
  }
}

}  // namespace
