// Every MERVO sample in the language guide, and every shipped example program, goes
// through the real compiler without an error, and every example through the loader; the
// worked example of the tools guide is what the tools write, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_paths.h"
#include "tests/e2e/e2e_case.h"
#include "tests/support/markdown.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

const char kClean[] = "\r\nERRORS DETECTED: 0\r\n";

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void ExpectCompiles(const std::string& source, const std::string& what) {
  ScratchDir dir;
  dir.Write("SAMPLE.MRV", source);
  ProgramRun run = RunExecutable(dir, ToolPath(Tool::Compiler), {"SAMPLE"}, "");
  EXPECT_EQ(run.status, 0) << what << "\n" << source << Visible(run.console);
  EXPECT_TRUE(EndsWith(run.console, kClean)) << what << "\n" << source << Visible(run.console);
}

TEST(Documentation, EveryLanguageGuideSampleCompiles) {
  std::vector<std::string> samples = FencedBlocks(ReadFileBytes(DOCS_DIR "/language.md"), "mervo");
  ASSERT_FALSE(samples.empty());
  for (size_t i = 0; i < samples.size(); ++i)
    ExpectCompiles(samples[i], "language guide sample " + std::to_string(i + 1));
}

// The guide shows a file one line per record or assembly line; on disk the ZRC records
// each start with CR LF, and the assembly lines each end with CR LF.
std::string EachLine(const std::string& block, const std::string& before, const std::string& after) {
  std::string text;
  std::istringstream lines(block);
  std::string line;
  while (std::getline(lines, line)) text += before + line + after;
  return text;
}

TEST(Documentation, ToolsGuideWorkedExampleIsWhatTheToolsWrite) {
  std::string guide = ReadFileBytes(DOCS_DIR "/tools.md");
  std::vector<std::string> zrc = FencedBlocks(guide, "zrc");
  std::vector<std::string> assembly = FencedBlocks(guide, "asm");
  ASSERT_EQ(zrc.size(), 1u);
  ASSERT_EQ(assembly.size(), 1u);
  ScratchDir dir;
  dir.Write("PROG.MRV", "int X; begin X:= 2+3 end\n");
  ProgramRun compiled = RunExecutable(dir, ToolPath(Tool::Compiler), {"PROG"}, "");
  EXPECT_EQ(Visible(compiled.files["PROG.ZRC"]), Visible(EachLine(zrc[0], "\r\n", "")));
  ProgramRun loaded = RunExecutable(dir, ToolPath(Tool::Sxload), {"PROG"}, "400\n");
  EXPECT_EQ(Visible(loaded.files["PROG.ASM"]), Visible(EachLine(assembly[0], "", "\r\n")));
}

TEST(Documentation, EveryExampleCompilesAndLoads) {
  bool any = false;
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".mrv") continue;
    any = true;
    ScratchDir dir;
    std::string stem = entry.path().stem().string();
    dir.Write(stem + ".mrv", ReadFileBytes(entry.path().string()));
    ProgramRun compiled = RunExecutable(dir, ToolPath(Tool::Compiler), {stem}, "");
    EXPECT_EQ(compiled.status, 0) << stem << Visible(compiled.console);
    EXPECT_TRUE(EndsWith(compiled.console, kClean)) << stem << Visible(compiled.console);
    ProgramRun loaded = RunExecutable(dir, ToolPath(Tool::Sxload), {stem}, "100\n");
    EXPECT_EQ(loaded.status, 0) << stem << Visible(loaded.console);
    EXPECT_TRUE(loaded.files.count(stem + ".ASM")) << stem;
  }
  EXPECT_TRUE(any);
}

}  // namespace
