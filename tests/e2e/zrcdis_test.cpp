// The disassembler as installed: a compiled program listed on standard output, the
// answers to --help and --version, and the exit status of each kind of failure.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_case.h"
#include "tests/support/markdown.h"
#include "tests/support/program_run.h"
#include "test_paths.h"

namespace {

TEST(ZrcdisProgram, ListsACompiledProgramOnStandardOutput) {
  ScratchDir dir;
  dir.Write("prog.mrv", "int X;\r\nbegin X:= 2+3 end\r\n");
  ProgramRun compiled = RunExecutable(dir, ToolPath(Tool::Compiler), {"prog"}, "");
  ASSERT_EQ(compiled.status, 0) << Visible(compiled.console);
  ProgramRun listed = RunExecutable(dir, ZRCDIS_PATH, {"PROG"}, "");
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.console,
            "; PROG.ZRC: 7 bytes, 6 code, 0 text, 1 data\n"
            "0000  09 07                    ENTER    7\n"
            "0002  46                       PUSHS    5\n"
            "0003  3C 05                    STOS     5  ; global\n"
            "0005  06                       RET\n"
            "0006  00                       .BYTE\n");
  // Nothing is written beside the input.
  EXPECT_EQ(listed.files.size(), 2u);
}

TEST(ZrcdisProgram, HelpAndVersion) {
  ScratchDir dir;
  ProgramRun help = RunExecutable(dir, ZRCDIS_PATH, {"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.console.rfind("Usage: zrcdis [-C DIR] [--records] NAME[.ZRC]\n", 0), 0u) << help.console;
  ProgramRun version = RunExecutable(dir, ZRCDIS_PATH, {"--version"}, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.console.rfind("zrcdis (MERVO tool chain) ", 0), 0u) << version.console;
  // Asked for among other arguments, the answer is the same and nothing is listed.
  ProgramRun late = RunExecutable(dir, ZRCDIS_PATH, {"--records", "NOPE", "--help"}, "");
  EXPECT_EQ(late.status, 0);
  EXPECT_EQ(late.console, help.console);
}

TEST(ZrcdisProgram, ExitStatusTellsTheKindOfFailure) {
  ScratchDir dir;
  dir.Write("BAD.ZRC", "\r\n;00G0$");
  EXPECT_EQ(RunExecutable(dir, ZRCDIS_PATH, {}, "").status, 1);
  EXPECT_EQ(RunExecutable(dir, ZRCDIS_PATH, {"-x", "BAD"}, "").status, 1);
  EXPECT_EQ(RunExecutable(dir, ZRCDIS_PATH, {"NOPE"}, "").status, 1);
  ProgramRun bad = RunExecutable(dir, ZRCDIS_PATH, {"BAD"}, "");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.console, "");
}

// The blocks of one kind of the tools guide, in order.
std::vector<std::string> GuideBlocks(const std::string& kind) {
  return FencedBlocks(ReadFileBytes(DOCS_DIR "/tools.md"), kind);
}

TEST(ZrcdisProgram, TheGuidesListingIsWhatZrcdisWrites) {
  std::vector<std::string> sources = GuideBlocks("mervo");
  std::vector<std::string> listings = GuideBlocks("listing");
  ASSERT_EQ(sources.size(), 1u);
  ASSERT_EQ(listings.size(), 1u);
  ScratchDir dir;
  dir.Write("PROG.MRV", sources[0]);
  ProgramRun compiled = RunExecutable(dir, ToolPath(Tool::Compiler), {"PROG"}, "");
  ASSERT_EQ(compiled.status, 0) << Visible(compiled.console);
  EXPECT_EQ(RunExecutable(dir, ZRCDIS_PATH, {"PROG"}, "").console, listings[0]);
}

}  // namespace
