/*
 * Calls the tools' main functions inside the test process and gives back what they wrote as
 * strings. A test puts PROG.ZRC in a ScratchDir, by hand or with CompileProgram, passes that
 * directory to RunZrcdis and compares the listing with lines built by Row. RunZrcdis changes the
 * current directory of the whole process while the tool runs, so calls must not overlap in
 * threads.
 */
#include "tests/zrcdis/zrcdis_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "compiler/driver/compiler_main.h"
#include "tests/support/program_run.h"
#include "zrcdis/zrcdis_main.h"

namespace fs = std::filesystem;

namespace {

// Reads from the start whatever was written, then closes the file, so the caller must not use it
// again.
std::string TakeAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char block[4096];
  for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, n);
  std::fclose(file);
  return text;
}

}  // namespace

ZrcdisRun RunZrcdis(const ScratchDir& dir, const std::vector<std::string>& args) {
  fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  std::vector<const char*> argv = {"zrcdis"};
  for (const auto& a : args) argv.push_back(a.c_str());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ZrcdisRun run;
  run.status = ZrcdisMain(static_cast<int>(argv.size()), argv.data(), out, err);
  fs::current_path(previous);
  run.out = TakeAll(out);
  run.err = TakeAll(err);
  return run;
}

void CompileProgram(const ScratchDir& dir, const std::string& source) {
  dir.Write("PROG.MRV", source);
  ProgramRun compiled = RunInProcess(dir, CompilerMain, "compiler", {"PROG"}, "");
  // A failed ASSERT leaves only this function, and the calling test goes on.
  ASSERT_EQ(compiled.status, 0) << Visible(compiled.console);
}

std::string Row(const std::string& offset, const std::string& bytes, const std::string& form,
                const std::string& operands) {
  // bytes may have at most 23 characters, 8 bytes with their blanks: the subtraction is unsigned
  // and would wrap.
  std::string line = offset + "  " + bytes + std::string(23 - bytes.size(), ' ') + "  " + form;
  if (!operands.empty()) line += std::string(8 - form.size(), ' ') + " " + operands;
  return line + "\n";
}
