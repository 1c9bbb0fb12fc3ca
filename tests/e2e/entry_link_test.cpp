// An entry procedure and a linked procedure through both tools: the loader keeps every
// byte of the stub that carries the entry mark and of the code after the link mark.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_case.h"
#include "tests/support/program_run.h"

namespace {

const char kSource[] =
    "int Ticks;\n"
    "eproc Tick;\n"
    "proc Tick;\n"
    "  Ticks:= Ticks + 1;\n"
    "link proc Reset;\n"
    "  Ticks:= 0;\n"
    "begin\n"
    "  Reset;\n"
    "  Tick\n"
    "end\n";

// 0: JMP to the body; 3: the stub JMP #0003, fixed up to Tick at 6; 6: Tick's jump,
// given up; Tick: LODS 5, PUSHS 1, ADD, STOS 5, RET; "%", then Reset at 0C with its jump
// given up: PUSHS 0, STOS 5, RET; the body at 10: ENTER 7, CALL 20 Reset, CALL 20 Tick,
// RET.
const char kZrc[] =
    "\r\n;000007*000007#0003"
    "\r\n^000407*0000"
    "\r\n;000685420D3C0506%07*0000"
    "\r\n;000C413C0506"
    "\r\n^00010907"
    "0520*000C0520*000606$";

TEST(EntryAndLinkMarks, LoadedImageKeepsEveryByte) {
  ScratchDir dir;
  dir.Write("E.MRV", kSource);
  ProgramRun compiled = RunExecutable(dir, ToolPath(Tool::Compiler), {"E"}, "");
  ASSERT_EQ(compiled.status, 0) << Visible(compiled.console);
  EXPECT_EQ(Visible(compiled.files["E.ZRC"]), Visible(kZrc));

  ProgramRun loaded = RunExecutable(dir, ToolPath(Tool::Sxload), {"E"}, "100\n");
  ASSERT_EQ(loaded.status, 0) << Visible(loaded.console);
  // Base 100: the body's address 0110, the stub's 0103 patched to Tick at 0106, Reset at
  // 010C; then the loader's zero byte.
  const char* bytes[] = {"07", "10", "01", "07", "06", "01", "85", "42", "0D", "3C",
                         "05", "06", "41", "3C", "05", "06", "09", "07", "05", "20",
                         "0C", "01", "05", "20", "06", "01", "06", "00"};
  std::string words;
  for (const char* b : bytes) words += std::string("\tDATA\t0F") + b + "h\r\n";
  EXPECT_EQ(Visible(loaded.files["E.ASM"]),
            Visible("\r\n\tORG\t0100h\r\nPROGLO\tEQU\t$\r\n" + words +
                    "\r\n\tORG\t7FFh\r\n\tGOTO\tRESET\r\n\tEND\r\n"));
}

}  // namespace
