// The make rule of the tools guide, run by make on a program in a directory of its own:
// -C keeps the names short, --base answers the question, and the make rule that the
// compiler writes makes a change to an include file compile the program again.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/markdown.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shell_command.h"
#include "test_paths.h"

namespace {

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

ShellResult Make(const ScratchDir& dir, const std::string& targets) {
  std::string path = DirectoryOf(COMPILER_PATH) + ":" + DirectoryOf(SXLOAD_PATH) + ":$PATH";
  return RunShell("cd " + ShellQuoted(dir.Path()) + " && PATH=" + path + " make -s " + targets);
}

TEST(MakeRule, OfTheGuideBuildsAndFollowsTheIncludes) {
  if (!HaveProgram("make")) GTEST_SKIP() << "make is not installed";
  std::vector<std::string> rules = FencedBlocks(ReadFileBytes(DOCS_DIR "/tools.md"), "make");
  ASSERT_EQ(rules.size(), 1u);
  ScratchDir dir;
  dir.Write("Makefile", rules[0]);
  dir.Write("src/prog.mrv", "include defs;\nbegin X:= 2+3 end\n");
  dir.Write("src/defs.mrv", "int X;\n");
  ShellResult first = Make(dir, "src/prog.ZRC src/prog.ASM");
  ASSERT_EQ(first.status, 0) << first.output;
  FileSet files = dir.ReadAll();
  EXPECT_EQ(files["src/prog.ZRC"], "\r\n;000007*0000\r\n;000009074344\r\n;0002463C0506$");
  EXPECT_EQ(files["src/prog.d"], "src/prog.ZRC: src/prog.mrv src/defs.mrv\n");
  EXPECT_EQ(files["src/prog.ASM"].substr(0, 14), "\r\n\tORG\t0400h\r\n");

  // Nothing to do, until the include file changes: X moves to offset 7.
  EXPECT_EQ(Make(dir, "src/prog.ZRC").output, "");
  dir.Write("src/defs.mrv", "int A, X;\n");
  // Older than the include file, whatever the clock's resolution.
  RunShell("touch -d 2000-01-01 " + ShellQuoted(dir.Path() + "/src/prog.ZRC"));
  ShellResult again = Make(dir, "src/prog.ZRC");
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(dir.ReadAll()["src/prog.ZRC"], "\r\n;000007*0000\r\n;000009094344\r\n;0002463C0706$");
}

}  // namespace
