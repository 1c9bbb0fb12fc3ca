#include "tests/e2e/e2e_case.h"

#include <gtest/gtest.h>

#include "test_paths.h"
#include "tests/support/program_run.h"
#include <memory>

#include "zrc/debug_info.h"
#include "zrc/zrc_reader.h"

std::string ToolPath(Tool tool) { return tool == Tool::Compiler ? COMPILER_PATH : SXLOAD_PATH; }

namespace {

const char kDebugInfoName[] = "DEBUG.INFO";

bool TakesHostOptions(const E2ECase& c) {
  for (const std::string& a : c.args)
    if (a.rfind("--", 0) == 0) return true;
  return c.tool != Tool::Compiler;
}

// The same compilation asked for its debug information leaves the same console text,
// status, messages and files, and the debug information exactly when the ZRC file
// replaced its own (the run reached its summary).
// Messages may name the run's own directory: each is told as DIR.
std::string InDir(std::string text, const std::string& dir) {
  for (size_t at = text.find(dir); at != std::string::npos; at = text.find(dir, at + 3)) text.replace(at, dir.size(), "DIR");
  return text;
}

void ExpectSameRunWithDebugInfo(const E2ECase& c, const ProgramRun& plain, const std::string& plainDir) {
  if (TakesHostOptions(c)) return;
  SCOPED_TRACE("with --debug-info");
  ScratchDir dir;
  dir.WriteAll(c.given);
  std::vector<std::string> args = {"--debug-info", kDebugInfoName};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ProgramRun run = RunExecutable(dir, COMPILER_PATH, args, c.input);
  EXPECT_EQ(Visible(run.console), Visible(plain.console));
  EXPECT_EQ(run.status, plain.status);
  EXPECT_EQ(InDir(run.errors, dir.Path()), InDir(plain.errors, plainDir));
  FileSet files = run.files;
  auto info = files.find(kDebugInfoName);
  bool placed = plain.console.find("ERRORS DETECTED:") != std::string::npos;
  EXPECT_EQ(info != files.end(), placed);
  if (info != files.end()) {
    DebugInfo parsed;
    std::string error;
    EXPECT_TRUE(ParseDebugInfo(info->second, parsed, error)) << error;
    // It belongs to a program of the length that the ZRC file loads to.
    for (const auto& [name, bytes] : files) {
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".ZRC") != 0 || bytes.empty()) continue;
      auto image = std::make_unique<ZrcImage>();
      ZrcSource source = ZrcTextSource(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
      if (ReadZrc(source, 0, *image) == ZRC_OK) {
        EXPECT_EQ(parsed.codeLength, image->length) << name;
      }
    }
    files.erase(info);
  }
  EXPECT_EQ(files, plain.files);
}

}  // namespace

void ExpectRun(const E2ECase& c) {
  SCOPED_TRACE(c.name);
  ScratchDir dir;
  dir.WriteAll(c.given);
  ProgramRun run = RunExecutable(dir, ToolPath(c.tool), c.args, c.input);

  EXPECT_EQ(Visible(run.console), Visible(c.console));
  EXPECT_EQ(run.status, c.status);
  if (c.errors) {
    // "{DIR}" stands for the directory the program ran in.
    std::string errors = *c.errors;
    for (size_t at = errors.find("{DIR}"); at != std::string::npos; at = errors.find("{DIR}", at))
      errors.replace(at, 5, dir.Path());
    EXPECT_EQ(run.errors, errors);
  }

  FileSet expected = c.given;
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
  for (const auto& [name, bytes] : run.files) {
    if (!expected.count(name)) ADD_FAILURE() << "unexpected file " << name << ": " << Visible(bytes);
  }
  ExpectSameRunWithDebugInfo(c, run, dir.Path());
}
