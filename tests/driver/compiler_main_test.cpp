// The compiler's body run repeatedly in one process: every run starts afresh, whatever
// the run before it set (an option, an error, a silenced output, an include file).
#include <gtest/gtest.h>

#include "compiler/driver/compiler_main.h"
#include "compiler/driver/device_record.h"
#include "runtime/devices.h"
#include "tests/support/program_run.h"

namespace {

ProgramRun Compile(const FileSet& files, const std::vector<std::string>& args, const std::string& input) {
  ScratchDir dir;
  dir.WriteAll(files);
  return RunInProcess(dir, CompilerMain, "compiler", args, input);
}

// The devices and the optimisation flag as a reset leaves them, for embeddings that
// drive single modules: output to the disk file, listing to the ring, optimising.
void ExpectStartDevices() {
  ResetCompiler();
  EXPECT_EQ(OutputDevice, DEV_FILE);
  EXPECT_EQ(ListingDevice, DEV_RING);
  EXPECT_EQ(SourceDevice, DEV_FILE);
  EXPECT_TRUE(OptimizeFlag);
}

TEST(CompilerMain, EachRunInOneProcessStartsAfresh) {
  const FileSet clean = {{"PROG.MRV", "int X;\r\nbegin X:= 2+3 end\r\n"}};
  ProgramRun first = Compile(clean, {"PROG"}, "");
  ProgramRun troubled = Compile({{"PROG.MRV", "int X;\r\ninclude PART;\r\ninclude NOPE;\r\nbegin end"},
                                 {"PART.MRV", "real R;"}},
                                {"PROG", "/O"}, "y\n");
  ExpectStartDevices();
  ProgramRun declined = Compile({{"PROG.MRV", "include PART;"}, {"PART.MRV", "include NOPE;"}},
                                {"/L", "PROG"}, "n\n");
  ExpectStartDevices();
  ProgramRun again = Compile(clean, {"PROG"}, "");

  EXPECT_EQ(troubled.status, 1);
  EXPECT_NE(troubled.console.find("non-optimized"), std::string::npos);
  EXPECT_NE(troubled.console.find("ERRORS DETECTED: 1\r\n"), std::string::npos);
  EXPECT_EQ(declined.status, 1);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(Visible(again.console), Visible(first.console));
  EXPECT_EQ(again.files, first.files);
  ASSERT_TRUE(again.files.count("PROG.ZRC"));
  EXPECT_EQ(again.files.at("PROG.ZRC").back(), '$');
}

}  // namespace
