// "--help", "-h" and "--version" as the only argument: both tools explain themselves on
// standard output, end with status 0 and touch no file. In company with another
// argument they are ordinary names, as the console programs have always read them.
#include <gtest/gtest.h>

#include <sstream>

#include <fcntl.h>

#include "tests/e2e/e2e_case.h"
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "test_paths.h"

namespace {

struct InfoCase {
  std::string name;
  Tool tool;
  std::string program;                // the name the texts use
  std::vector<std::string> forms;  // options and names that the usage text explains
  std::vector<std::string> files;  // the files read and written
};

const std::vector<InfoCase> kTools = {
    {"compiler", Tool::Compiler, "compiler", {"/L", "/O"}, {"NAME.MRV", "NAME.ZRC"}},
    {"sxload", Tool::Sxload, "sxload", {"/X", "OUT"}, {"NAME.ZRC", "OUT.ASM", "OUT.$$$", "OUT.BAK"}},
};

class ToolInfoTest : public testing::TestWithParam<InfoCase> {
 protected:
  // A run in a directory that holds a program, which must stay as it was.
  ProgramRun Run(const std::vector<std::string>& args) {
    dir_.Write("PROG.MRV", "begin end\n");
    return RunExecutable(dir_, ToolPath(GetParam().tool), args, "");
  }
  ScratchDir dir_;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_P(ToolInfoTest, HelpAndItsShortFormPrintTheUsage) {
  const InfoCase& c = GetParam();
  ProgramRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.console.rfind("Usage: " + c.program + " [-C DIR] ", 0), 0u) << help.console;
  EXPECT_TRUE(Contains(help.console.substr(0, help.console.find('\n')), " NAME")) << help.console;
  EXPECT_TRUE(Contains(help.console, c.program + " --help | -h | --version")) << help.console;
  for (const std::string& form : c.forms) EXPECT_TRUE(Contains(help.console, form)) << form;
  for (const std::string& file : c.files) EXPECT_TRUE(Contains(help.console, file)) << file;
  EXPECT_TRUE(Contains(help.console, "share/doc/mervo")) << help.console;
  EXPECT_TRUE(Contains(help.console, c.program + "(1)")) << help.console;
  EXPECT_EQ(help.files, (FileSet{{"PROG.MRV", "begin end\n"}}));

  ProgramRun shortForm = Run({"-h"});
  EXPECT_EQ(shortForm.status, 0);
  EXPECT_EQ(shortForm.console, help.console);
}

// The usage text is for a terminal: lines end in a line feed alone and fit 80 columns.
TEST_P(ToolInfoTest, UsageFitsATerminal) {
  ProgramRun help = Run({"--help"});
  ASSERT_FALSE(help.console.empty());
  EXPECT_EQ(help.console.back(), '\n');
  EXPECT_FALSE(Contains(help.console, "\r"));
  std::istringstream lines(help.console);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST_P(ToolInfoTest, VersionNamesTheToolAndTheToolChain) {
  const InfoCase& c = GetParam();
  ProgramRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.console, c.program + " (MERVO tool chain) " TOOL_CHAIN_VERSION "\n");
  EXPECT_EQ(version.files, (FileSet{{"PROG.MRV", "begin end\n"}}));
}

// An answer that never reached standard output is no success.
TEST_P(ToolInfoTest, AnAnswerThatCannotBeWrittenFails) {
  for (const char* arg : {"--help", "--version"}) {
    SCOPED_TRACE(arg);
    EXPECT_EQ(RunChild({.program = ToolPath(GetParam().tool), .args = {arg},
                        .dir = dir_.Path(), .in = {"/dev/null"}, .out = {"/dev/full", O_WRONLY},
                        .err = {"/dev/null", O_WRONLY}}),
              1);
  }
}

INSTANTIATE_TEST_SUITE_P(BothTools, ToolInfoTest, testing::ValuesIn(kTools),
                         [](const auto& row) { return row.param.name; });

const std::string kIoError = "\x07\r\nERROR 3: I/O ERROR \r\n";

// With a second argument the words are names: no file of that name exists, so the
// open fails with the runtime's report.
TEST(ToolInfo, InCompanyTheWordsAreFileNames) {
  const std::vector<E2ECase> cases = {
      {.name = "compiler --help PROG", .given = {{"PROG.MRV", "begin end"}},
       .args = {"--help", "PROG"}, .console = kIoError, .status = 1},
      {.name = "compiler PROG -h", .given = {{"PROG.MRV", "begin end"}}, .args = {"PROG", "-h"},
       .console = kIoError, .status = 1},
      {.name = "sxload --version PROG", .tool = Tool::Sxload, .args = {"--version", "PROG"},
       .console = "\r\n-- ZRC LOADER FOR SX, VER 0.3 --\r\n\r\n" + kIoError, .status = 1},
  };
  for (const auto& c : cases) ExpectRun(c);
}

}  // namespace
