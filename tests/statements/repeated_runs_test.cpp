// Runs of the compiler repeated inside one process: a run abandoned deep inside nested
// blocks and statements leaves nothing behind for the next one.
#include <gtest/gtest.h>

#include <string>

#include "compiler/driver/compiler_main.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/transcripts.h"

namespace {

ProgramRun Compile(const std::string& source, const std::string& answers) {
  ScratchDir dir;
  dir.Write("PROG.MRV", source);
  return RunInProcess(dir, CompilerMain, "compiler", {"PROG"}, answers);
}

// The first run ends with error 62 inside a for inside a case inside a loop inside a
// frameless procedure: a quit pending, two values kept on the stack, level 2. The second
// run must neither report a pending quit, nor drop values before its return, nor
// declare X at level 2, nor walk the blocks of the run before.
TEST(RepeatedRuns, AnAbandonedRunLeavesNoState) {
  const std::string abandoned =
      "int X;\r\nproc P;\r\n  loop case X of 1: for X:= 1, 2 do begin quit; X:= 1";
  ProgramRun first = Compile(abandoned, "Y\n");
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(Visible(first.console),
            Visible(kCompilerBanner + TranscriptOf({{abandoned, 62, "EOF INSIDE A BLOCK"}})));

  // P: ENTER 02, LODS 80, STOS 05, RET. Main: ENTER 07, CALL 22 P, 2+3 folded to
  // PUSHS 5 over the two pushes, STOS 05, the RET of return; the block's RET is
  // unreachable.
  const std::string program =
      "int X;\r\nproc P(A); int A; X:= A;\r\nbegin P(1); X:= 2+3; return end\r\n";
  for (int run = 0; run < 2; ++run) {
    ProgramRun next = Compile(program, "");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(Visible(next.console),
              Visible(kCompilerBanner + Summary(21, 0)));
    EXPECT_EQ(Visible(next.files["PROG.ZRC"]),
              Visible("\r\n;000007*000007*0000\r\n;00030902803C0506"
                      "\r\n^00010907420522*00034344\r\n;0010463C0506$"));
  }
}

}  // namespace
