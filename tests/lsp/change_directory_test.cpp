// mervo-lsp takes -C DIR as every tool does: a directory it cannot enter ends it before
// it reads a message.
#include <gtest/gtest.h>

#include "tests/support/program_run.h"

namespace {

TEST(MervoLspDirectory, ThatCannotBeEnteredEndsItFirst) {
  ScratchDir dir;
  ProgramRun run = RunExecutable(dir, MERVO_LSP_PATH, {"-C", "nowhere", "--stdio"}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.errors, "mervo-lsp: nowhere: cannot change to the directory: No such file or directory\n");
}

}  // namespace
