// The files the tools read by name are read only when they are regular files, and the
// runner's bindings file only within its limits: a directory, a FIFO or a device is
// refused at once with its cause, never waited for nor read without end.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_paths.h"
#include "tests/support/program_run.h"
#include "tests/support/transcripts.h"

namespace {

// ENTER 7; PUSHS 5; STOS 5; PUSHB 'A'; INTR 2; RET.
const std::string kProgram = "\r\n;0000090746\r\n;00033C0524410C0206$";
constexpr int kFailed = 1;

// A scratch directory with the program, a directory, a FIFO and a link to /dev/zero.
struct SpecialPlaces {
  ScratchDir dir;
  SpecialPlaces() {
    dir.Write("PROG.ZRC", kProgram);
    dir.Write("DIR/x", "");
    EXPECT_EQ(mkfifo((dir.Path() + "/FIFO").c_str(), 0644), 0);
    EXPECT_EQ(symlink("/dev/zero", (dir.Path() + "/ZERO").c_str()), 0);
  }
};

TEST(BindingsFile, OnlyARegularFileIsRead) {
  SpecialPlaces places;
  struct Row {
    std::string file, cause;
  };
  const Row rows[] = {
      {"DIR", "Is a directory"},
      {"FIFO", "not a regular file"},
      {"ZERO", "not a regular file"},
      {"NONE", "No such file or directory"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    ProgramRun run = RunExecutable(places.dir, ZRCRUN_PATH, {"--bindings", r.file, "PROG"}, "");
    EXPECT_EQ(run.status, kFailed);
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(run.errors, "zrcrun: " + r.file + ": cannot read the bindings file: " + r.cause + "\n");
  }
}

TEST(BindingsFile, ItsSizeAndItsLinesHaveLimits) {
  struct Row {
    std::string name, bindings, errors;
  };
  const std::string comments = Repeat("# a comment line of 30 bytes.\n", 35000);  // 1,050,000 bytes
  const Row rows[] = {
      {"a line of 4096 bytes", "intr 2 putc" + std::string(4085, ' ') + "\n", ""},
      {"a line of 4097 bytes", "intr 2 putc\nintr 2 putc" + std::string(4086, ' ') + "\n",
       "zrcrun: P.BIND:2: the line is longer than 4096 bytes\n"},
      {"a last line without its end", "intr 3 putc\nintr 2 putc", ""},
      {"more than 1 MiB", "intr 2 putc\n" + comments,
       "zrcrun: P.BIND: cannot read the bindings file: larger than 1048576 bytes\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScratchDir dir;
    dir.WriteAll({{"PROG.ZRC", kProgram}, {"P.BIND", r.bindings}});
    ProgramRun run = RunExecutable(dir, ZRCRUN_PATH, {"--bindings", "P.BIND", "PROG"}, "");
    EXPECT_EQ(run.status, r.errors.empty() ? 0 : kFailed);
    EXPECT_EQ(run.console, r.errors.empty() ? "A" : "");
    EXPECT_EQ(run.errors, r.errors);
  }
}

// The ZRC file the runner and the disassembler read: a FIFO, a directory or a device
// in its place is not loaded.
TEST(ZrcInput, OnlyARegularFileIsLoaded) {
  ScratchDir dir;
  dir.Write("DIR.ZRC/x", "");
  ASSERT_EQ(mkfifo((dir.Path() + "/FIFO.ZRC").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir.Path() + "/ZERO.ZRC").c_str()), 0);
  for (const char* tool : {"zrcrun", "zrcdis"}) {
    for (const char* file : {"FIFO", "DIR", "ZERO"}) {
      SCOPED_TRACE(std::string(tool) + " " + file);
      ProgramRun run = RunExecutable(dir, tool == std::string("zrcrun") ? ZRCRUN_PATH : ZRCDIS_PATH,
                                     {file}, "");
      EXPECT_EQ(run.status, kFailed);
      EXPECT_EQ(run.errors, std::string(tool) + ": " + file + ".ZRC: cannot open: not a regular file\n");
    }
  }
}

}  // namespace
