/*
 * Plays a case against the real executable, then compares what the run left with expectations
 * built from the same case; a failed check does not stop the later ones.
 */
#include "tests/e2e/e2e_case.h"

#include <gtest/gtest.h>

#include "test_paths.h"
#include "tests/support/program_run.h"

std::string ToolPath(Tool tool) { return tool == Tool::Compiler ? COMPILER_PATH : SXLOAD_PATH; }

void ExpectRun(const E2ECase& c) {
  SCOPED_TRACE(c.name);
  ScratchDir dir;
  dir.WriteAll(c.given);
  ProgramRun run = RunExecutable(dir, ToolPath(c.tool), c.args, c.input);

  EXPECT_EQ(Visible(run.console), Visible(c.console));
  EXPECT_EQ(run.status, c.status);
  // Unset skips standard error; an empty string demands that nothing was written there.
  if (c.errors) {
    // "{DIR}" stands for the directory the program ran in.
    std::string errors = *c.errors;
    for (size_t at = errors.find("{DIR}"); at != std::string::npos; at = errors.find("{DIR}", at))
      errors.replace(at, 5, dir.Path());
    EXPECT_EQ(run.errors, errors);
  }

  FileSet expected = c.given;
  // A made file replaces a given one of the same name, so an old PROG.ZRC is expected with its new
  // bytes.
  for (const auto& [name, bytes] : c.made) expected[name] = bytes;
  for (const auto& name : c.gone) expected.erase(name);
  for (const auto& [name, bytes] : expected) {
    auto found = run.files.find(name);
    if (found == run.files.end()) {
      ADD_FAILURE() << "missing file " << name;
      continue;
    }
    EXPECT_EQ(Visible(found->second), Visible(bytes)) << "file " << name;
  }
  // The loop above cannot see extra files, so the comparison also runs the other way.
  for (const auto& [name, bytes] : run.files) {
    if (!expected.count(name)) ADD_FAILURE() << "unexpected file " << name << ": " << Visible(bytes);
  }
}
