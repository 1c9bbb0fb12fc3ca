// The loader run again and again inside one process: every run starts from fresh state,
// so a refused load leaves nothing behind for the next, and the image of one program
// never shows through in the next one's unwritten bytes.
#include <gtest/gtest.h>

#include <string>

#include "sxload/sxload_main.h"
#include "tests/support/program_run.h"
#include "tests/support/transcripts.h"

namespace {

struct LoadRun {
  std::string zrc;
  std::string answer;
  int status;
  std::string tail;  // the console after "Maximum ZRC program length = "
  std::string assembly;  // PROG.ASM afterwards, empty when the run leaves none
};

std::string Assembly(const std::string& dataLines) {
  return "\r\n\tORG\t0000h\r\nPROGLO\tEQU\t$\r\n" + dataLines +
         "\r\n\tORG\t7FFh\r\n\tGOTO\tRESET\r\n\tEND\r\n";
}

TEST(SxloadRuns, EachRunStartsAfresh) {
  const LoadRun runs[] = {
      {"\r\n;00001122334455$", "0\n", 0, "3070\r\n\r\n",
       Assembly("\tDATA\t0F11h\r\n\tDATA\t0F22h\r\n\tDATA\t0F33h\r\n\tDATA\t0F44h\r\n"
                "\tDATA\t0F55h\r\n\tDATA\t0F00h\r\n")},
      {"\r\n;0000AABB;03$", "0\n", 1, "3070\r\n\r\n\x07ILLEGAL .ZRC FILE\r\n", ""},
      // Addresses 0..2 were written by the first run's program, not by this one.
      {"\r\n;0003BB$", "0\n", 0, "3070\r\n\r\n",
       Assembly("\tDATA\t0F00h\r\n\tDATA\t0F00h\r\n\tDATA\t0F00h\r\n\tDATA\t0FBBh\r\n"
                "\tDATA\t0F00h\r\n")},
  };
  const std::string head = kLoaderBanner +
                           "What is the execution base address (PROGLO)? $0\r\n"
                           "Maximum ZRC program length = ";
  for (const auto& r : runs) {
    SCOPED_TRACE(r.zrc);
    ScratchDir dir;
    dir.Write("PROG.ZRC", r.zrc);
    ProgramRun run = RunInProcess(dir, SxloadMain, "sxload", {"PROG"}, r.answer);
    EXPECT_EQ(run.status, r.status);
    EXPECT_EQ(Visible(run.console), Visible(head + r.tail));
    EXPECT_EQ(Visible(run.files["PROG.ASM"]), Visible(r.assembly));
  }
}

}  // namespace
