// Runtime error reports and the exit status, runs repeated in one process, the command
// tail, the memory area, the nesting bound and the real-number checks.
#include <gtest/gtest.h>

#include "tests/support/program_run.h"

#include <cmath>
#include <cstring>

#include "runtime/command_tail.h"
#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/run.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/transcripts.h"

namespace {

// The text in `report` is the number and the message as they appear after "ERROR ", closing blank
// included.
struct ReportCase {
  uint16_t n;
  std::string report;
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << "error " << c.n; }


class ReportEndsTheRunWithStatusOne : public testing::TestWithParam<ReportCase> {};
TEST_P(ReportEndsTheRunWithStatusOne, Holds) {
  const ReportCase& c = GetParam();
  ScratchDir dir;
  ProgramRun run = RunPiece(dir, [&] {
    DevWriteText(DEV_CONSOLE, "before");
    // This call must not return: the console is compared whole, so "after" showing up would fail
    // the row.
    RuntimeError(c.n);
    DevWriteText(DEV_CONSOLE, "after");
  });
  EXPECT_EQ(Visible(run.console), Visible("before" + RuntimeErrorReport(c.report)));
  EXPECT_EQ(run.status, 1);
}
// Error 15 gets the message "? ", as 0xFFFF does further down, while the other rows have a text of
// their own.
const ReportCase kReportEndsTheRunWithStatusOneRows[] = {
    {1, "1: DIV BY 0 "},     {2, "2: OUT OF MEMORY "}, {3, "3: I/O ERROR "},
    {7, "7: OVERFLOW "},     {8, "8: UNDERFLOW "},     {10, "10: SQRT < 0 "},
    {14, "14: ATAN2(0.0,0.0) "}, {15, "15: ? "},
};
INSTANTIATE_TEST_SUITE_P(RuntimeErrors, ReportEndsTheRunWithStatusOne,
                         testing::ValuesIn(kReportEndsTheRunWithStatusOneRows));

TEST(RuntimeErrors, OutOfMemoryReportIsExact) {
  ScratchDir dir;
  ProgramRun run = RunPiece(dir, [] { RuntimeError(RTE_OUT_OF_MEMORY); });
  // Spelled out byte by byte, bell and line ends included, so that an error in
  // `RuntimeErrorReport` cannot hide one in the report.
  EXPECT_EQ(run.console, "\x07\r\nERROR 2: OUT OF MEMORY \r\n");
  EXPECT_EQ(run.status, 1);
}

// The report knows the console only as the error console: what it is given there is
// all it writes, and the next run gives it the console again.
std::string ErrorConsoleSaw;
void KeepErrorConsoleChar(uint8_t ch) { ErrorConsoleSaw += static_cast<char>(ch); }

TEST(RuntimeErrors, ReportIsWrittenThroughTheErrorConsole) {
  ScratchDir dir;
  // The string outlives a run, so it is emptied before the run that fills it.
  ErrorConsoleSaw.clear();
  ProgramRun run = RunPiece(dir, [] {
    SetErrorConsole({KeepErrorConsoleChar, nullptr});
    RuntimeError(0xFFFF);  // written as a signed word, with the last message
  });
  EXPECT_EQ(Visible(ErrorConsoleSaw), Visible("\x07\r\nERROR -1: ? \r\n"));
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.status, 1);
  ProgramRun next = RunPiece(dir, [] { RuntimeError(RTE_OUT_OF_MEMORY); });
  EXPECT_EQ(next.console, "\x07\r\nERROR 2: OUT OF MEMORY \r\n");
}

TEST(RuntimeErrors, ErrorWithoutItsTrapIsRecordedAndTheRunGoesOn) {
  ScratchDir dir;
  uint16_t taken = 0, again = 0;
  ProgramRun run = RunPiece(dir, [&] {
    // Bit n - 1 is the trap of error n: for I/O error 3 the mask is ~4, which is 0xFFFB once cut
    // to 16 bits.
    SetErrorTraps(static_cast<uint16_t>(~(1u << (RTE_IO_ERROR - 1))));
    RuntimeError(RTE_IO_ERROR);
    // Taking the error also clears it, so the second call gives 0.
    taken = TakeError();
    again = TakeError();
    // With the trap back the same error ends the run, which is why the console holds exactly one
    // report.
    SetErrorTraps(0xFFFF);
    RuntimeError(RTE_IO_ERROR);
  });
  EXPECT_EQ(taken, RTE_IO_ERROR);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(Visible(run.console), Visible(RuntimeErrorReport("3: I/O ERROR ")));
}

// `body` is a plain function pointer, so the lambdas in the rows can capture nothing and work on
// the global `ExitStatus`.
struct StatusCase {
  const char* what;
  void (*body)();
  int status;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.what; }


class RunEndsWithTheExitStatusSet : public testing::TestWithParam<StatusCase> {};
TEST_P(RunEndsWithTheExitStatusSet, Holds) {
  const StatusCase& c = GetParam();
  ScratchDir dir;
  EXPECT_EQ(RunPiece(dir, c.body).status, c.status);
}
const StatusCase kRunEndsWithTheExitStatusSetRows[] = {
    {"normal end", [] {}, 0},
    {"status set, then the body returns", [] { ExitStatus = 1; }, 1},
    {"status set, then EndRun", [] {
       ExitStatus = 3;
       EndRun();
     }, 3},
    {"runtime error after another status", [] {
       // The error replaces the 5 with its own status 1.
       ExitStatus = 5;
       RuntimeError(RTE_IO_ERROR);
     }, 1},
};
INSTANTIATE_TEST_SUITE_P(RuntimeErrors, RunEndsWithTheExitStatusSet,
                         testing::ValuesIn(kRunEndsWithTheExitStatusSetRows));

// The first run leaves behind everything it can; the second must start afresh.
TEST(RunProgram, SecondRunInOneProcessStartsFresh) {
  ScratchDir dir;
  dir.Write("IN.TXT", "abc");
  ProgramRun first = RunPiece(dir, [] {
    // The area holds 65536 bytes, so a second 60000 fits only if this block is given back between
    // the runs.
    ReserveBytes(60000);
    SetErrorTraps(0);
    DevWriteText(DEV_RING, "kept");
    FileSelect(FileOpen("IN.TXT", 0), 'I');
    DevReadChar(DEV_FILE);
    // Takes just the 'u' of "unread line"; if the rest stayed buffered, the second run would read
    // 'n' instead of 'Z'.
    DevReadChar(DEV_CONSOLE);
    ExitStatus = 9;
    DevWriteText(DEV_CONSOLE, "first");
  }, "unread line\n", {"ONE"});

  int statusAtStart = -1;
  bool reserved = false;
  std::string read;
  uint8_t tail[COMMAND_TAIL_SIZE];
  // The error at the end of this body ends the run, so what it sees is stored through references
  // and checked afterwards.
  ProgramRun second = RunPiece(dir, [&] {
    statusAtStart = ExitStatus;
    reserved = ReserveBytes(60000) != nullptr;
    // An empty ring gives 0x1A; text left from the first run would give the 'k' of "kept".
    read += static_cast<char>(DevReadChar(DEV_RING));
    read += static_cast<char>(DevReadChar(DEV_CONSOLE));
    ReadCommandTail(tail);
    DevReadChar(DEV_FILE);  // no file selected, and the error is trapped again
    DevWriteText(DEV_CONSOLE, "not reached");
  }, "Z\n", {"TWO"});

  EXPECT_EQ(first.status, 9);
  EXPECT_EQ(Visible(first.console), Visible("unread line\r\nfirst"));
  EXPECT_EQ(statusAtStart, 0);
  EXPECT_TRUE(reserved);
  EXPECT_EQ(Visible(read), Visible("\x1AZ"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(tail), 5), " TWO\r");
  EXPECT_EQ(Visible(second.console), Visible("Z\r\n" + RuntimeErrorReport("3: I/O ERROR ")));
  EXPECT_EQ(second.status, 1);
}

TEST(RunProgram, HandlesOfAnEarlierRunAreClosed) {
  ScratchDir dir;
  dir.Write("IN.TXT", "abc");
  int16_t handles[2] = {0, 0};
  // Neither run closes its file, so getting the same handle twice shows that the end of the first
  // run released it.
  for (int16_t& handle : handles)
    RunPiece(dir, [&] { handle = FileOpen("IN.TXT", 0); });
  EXPECT_EQ(handles[0], handles[1]);
  std::string read;
  ProgramRun run = RunPiece(dir, [&] {
    FileSelect(FileOpen("IN.TXT", 0), 'I');
    ReadUntilEnd(DEV_FILE, read);
    read += static_cast<char>(DevReadChar(DEV_RING));
    read += static_cast<char>(DevReadChar(DEV_CONSOLE));
  }, "");
  // One 0x1A each from the end of the file, the empty ring and the console without input; a status
  // of 0 shows that reading at the end is no error.
  EXPECT_EQ(read, "abc\x1A\x1A\x1A");
  EXPECT_EQ(run.status, 0);
}

struct TailCase {
  std::vector<std::string> args;
  std::string tail;  // before the carriage returns that fill the buffer
};
void PrintTo(const TailCase& c, std::ostream* os) {
  if (c.args.empty()) *os << "no arguments";
  // Cut to 20 characters, so that the row with 200 letters stays readable in the test output.
  for (const std::string& arg : c.args) *os << " \"" << arg.substr(0, 20) << "\"";
}


class ArgumentsBecomeTheTail : public testing::TestWithParam<TailCase> {};
TEST_P(ArgumentsBecomeTheTail, Holds) {
  const TailCase& c = GetParam();
  ScratchDir dir;
  uint8_t tail[COMMAND_TAIL_SIZE];
  // Zeroed first, so that a byte `ReadCommandTail` does not write differs from the carriage return
  // expected there.
  std::memset(tail, 0, sizeof tail);
  RunPiece(dir, [&] { ReadCommandTail(tail); }, "", c.args);
  // `c.tail` must not be longer than the buffer: the unsigned difference would wrap and the string
  // constructor would throw.
  std::string expected = c.tail + std::string(COMMAND_TAIL_SIZE - c.tail.size(), '\r');
  EXPECT_EQ(Visible(std::string(reinterpret_cast<char*>(tail), COMMAND_TAIL_SIZE)),
            Visible(expected));
}
// Each argument gets a blank before it. A slash that starts an argument of exactly two characters
// stays ("/l", "//"); the others become backslashes, as in "/", "/ab" and "a/". The text stops at
// 126 characters: a blank and 125 of the 200 letters, or a blank, 124 letters and the next blank,
// which leaves no room for "YZ".
std::vector<TailCase> ArgumentsBecomeTheTailRows() {
  const std::string long200(200, 'N');
  return {
      {{}, ""},
      {{"PROG", "/l"}, " PROG /l"},
      {{"dir/PROG.MRV", "/O"}, " dir\\PROG.MRV /O"},
      {{"/"}, " \\"},
      {{"/ab"}, " \\ab"},
      {{"a/"}, " a\\"},
      {{"//"}, " //"},
      {{"A B"}, " A B"},
      {{long200}, " " + std::string(125, 'N')},
      {{std::string(124, 'X'), "YZ"}, " " + std::string(124, 'X') + " "},
  };
}
INSTANTIATE_TEST_SUITE_P(CommandTail, ArgumentsBecomeTheTail,
                         testing::ValuesIn(ArgumentsBecomeTheTailRows()));

TEST(Memory, ReservationsFillTheAreaExactlyThenRunOut) {
  ScratchDir dir;
  uint8_t* blocks[3] = {nullptr, nullptr, nullptr};
  ProgramRun run = RunPiece(dir, [&] {
    blocks[0] = ReserveBytes(40001);
    // 40001 + 25535 = 65536 fills the area to the last byte, so the single byte asked for below
    // ends the run.
    blocks[1] = ReserveBytes(25535);
    std::memset(blocks[0], 1, 40001);
    std::memset(blocks[1], 2, 25535);
    blocks[2] = ReserveBytes(1);
    DevWriteText(DEV_CONSOLE, "not reached");
  });
  ASSERT_NE(blocks[0], nullptr);
  ASSERT_NE(blocks[1], nullptr);
  // The second block starts past the end of the first, so the two do not overlap.
  EXPECT_GE(blocks[1] - blocks[0], 40001);
  EXPECT_EQ(Visible(run.console), Visible(RuntimeErrorReport("2: OUT OF MEMORY ")));
  EXPECT_EQ(run.status, 1);
}

TEST(Memory, EveryRunHasTheWholeArea) {
  for (int i = 0; i < 2; ++i) {
    ScratchDir dir;
    // Two such blocks would need 131070 bytes, so the second round passes only with the area
    // emptied.
    ProgramRun run = RunPiece(dir, [] { ReserveBytes(65535); });
    EXPECT_EQ(run.status, 0);
  }
}

int deepest = 0;

// Each level holds its guard until its call returns, so `Nest(1, 3)` has three alive at the
// deepest point. The guard comes before the assignment: a level it refuses is not recorded in
// `deepest`.
void Nest(int depth, int limit) {
  NestGuard guard;
  deepest = depth;
  if (depth < limit) Nest(depth + 1, limit);
}

TEST(Memory, NestingBeyondTheBoundIsOutOfMemory) {
  ScratchDir dir;
  ProgramRun fits = RunPiece(dir, [] {
    Nest(1, MAX_NESTING);
    Nest(1, MAX_NESTING);  // the levels left are given back
  });
  EXPECT_EQ(fits.status, 0);
  EXPECT_EQ(deepest, MAX_NESTING);
  // The guard of level `MAX_NESTING + 1` raises the error, so `deepest` stays at `MAX_NESTING`.
  // The run after it needs the full count again, although this one was cut short with its levels
  // in use.
  ProgramRun tooDeep = RunPiece(dir, [] { Nest(1, MAX_NESTING + 1); });
  EXPECT_EQ(Visible(tooDeep.console), Visible(RuntimeErrorReport("2: OUT OF MEMORY ")));
  EXPECT_EQ(deepest, MAX_NESTING);
  ProgramRun afterwards = RunPiece(dir, [] { Nest(1, MAX_NESTING); });
  EXPECT_EQ(afterwards.status, 0);
}

}  // namespace
