// The two summary lines at their limits: a program of more than 32 KB shows its length
// unsigned, and an error count that would pass 65535 stays there, so that a run with
// errors never says it had none.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_case.h"
#include "tests/support/program_run.h"

namespace {

const std::string kBanner = "\r\n-- MERVO INTERPRETED COMPILER, VER 6.5 --\r\n";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// ENTER 7 (2 bytes), 11001 times PUSHS 1 and STOS 05 (3 bytes each), RET, and the zero
// byte the loader appends: 33007 bytes.
TEST(Summary, ALengthAbove32KIsShownUnsigned) {
  std::string source = "int X;\r\nbegin\r\n";
  for (int i = 0; i < 11000; ++i) source += "X:= 1;\r\n";
  source += "X:= 1\r\nend\r\n";
  ScratchDir dir;
  dir.Write("PROG.MRV", source);
  ProgramRun run = RunExecutable(dir, ToolPath(Tool::Compiler), {"PROG"}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Visible(run.console),
            Visible(kBanner + "\r\nPROGRAM LENGTH:  33007\r\nERRORS DETECTED: 0\r\n"));
}

// 66536 names: the table holds 1000, and every further one is error 3, 65536 in all.
TEST(Summary, TheErrorCountStopsAt65535) {
  std::string source = "define N0 = 1";
  for (int i = 1; i < 66536; ++i) source += ", N" + std::to_string(i) + " = 1";
  source += ";\r\nbegin end";
  ScratchDir dir;
  dir.Write("PROG.MRV", source);
  ProgramRun run = RunExecutable(dir, ToolPath(Tool::Compiler), {"PROG"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(EndsWith(run.console, "\r\nPROGRAM LENGTH:  4\r\nERRORS DETECTED: 65535\r\n"))
      << Visible(run.console.substr(run.console.size() - 80));
}

}  // namespace
