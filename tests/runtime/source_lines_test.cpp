// The file layer's help for showing where an error is: the text of the line that starts
// at an offset, read afresh, and the observer told of a runtime error that ends a run.
#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"
#include "runtime/files.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/transcripts.h"

namespace {

struct LineCase {
  std::string name;
  std::string bytes;   // the file
  uint64_t lineStart;  // where the line asked for starts
  bool found;
  std::string text;
};

std::string RowName(const testing::TestParamInfo<LineCase>& row) { return row.param.name; }

class LineText : public testing::TestWithParam<LineCase> {};

TEST_P(LineText, IsTheLineWithoutItsEnd) {
  const LineCase& c = GetParam();
  ScratchDir dir;
  dir.Write("SRC.MRV", c.bytes);
  std::string text = "left over";
  EXPECT_EQ(FileLineText((dir.Path() + "/SRC.MRV").c_str(), c.lineStart, text), c.found);
  EXPECT_EQ(text, c.text);
}

const LineCase kLines[] = {
    {"first_line_ended_by_CR_LF", "int X;\r\nbegin end\r\n", 0, true, "int X;"},
    {"second_line_ended_by_CR_LF", "int X;\r\nbegin end\r\n", 8, true, "begin end"},
    {"a_line_ended_by_LF", "a\nbc\nd", 2, true, "bc"},
    {"a_line_ended_by_a_lone_CR", "a\rbc\rd", 2, true, "bc"},
    {"the_last_line_without_an_end", "a\nbc", 2, true, "bc"},
    {"an_empty_line_is_shown", "a\n\nb", 2, true, ""},
    {"tabs_and_other_bytes_stand", "\tX\x01\xE9;\n", 0, true, "\tX\x01\xE9;"},
    {"no_line_after_the_last_line_end", "a\n", 2, false, ""},
    {"past_the_end", "a", 7, false, ""},
    {"an_empty_file", "", 0, false, ""},
    {"a_line_of_the_longest_shown", std::string(LINE_TEXT_LIMIT, 'A') + "\n", 0, true,
     std::string(LINE_TEXT_LIMIT, 'A')},
    {"a_line_too_long_is_not_shown", std::string(LINE_TEXT_LIMIT + 1, 'A'), 0, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Files, LineText, testing::ValuesIn(kLines),
                         RowName);

TEST(LineText, ByTheSystemsNameRules) {
  ScratchDir dir;
  dir.Write("prog.mrv", "begin end");
  std::string text;
  // Matched without regard to case, blanks before the extension dropped.
  EXPECT_TRUE(FileLineText((dir.Path() + "/PROG  .MRV").c_str(), 0, text));
  EXPECT_EQ(text, "begin end");
  EXPECT_FALSE(FileLineText((dir.Path() + "/NONE.MRV").c_str(), 0, text));
  EXPECT_FALSE(FileLineText("", 0, text));
  EXPECT_FALSE(FileLineText(dir.Path().c_str(), 0, text));  // a directory has no lines
}

TEST(ShownFileNames, AreTheFormedNamesInTheHostsTerms) {
  EXPECT_EQ(ShownFileName("SUB\\PROG.MRV"), "SUB/PROG.MRV");
  EXPECT_EQ(ShownFileName("  prog   .MRV"), "prog.MRV");
  EXPECT_EQ(ShownFileName("BODY .MR\xD6"), "BODY.MRV");
}

uint16_t ObservedNumber = 0;
std::string ObservedMessage;

void Observe(uint16_t n, const char* message) {
  ObservedNumber = n;
  ObservedMessage = message;
}

// The observer is told before the report, and only of errors that end the run; a new
// run starts without it.
TEST(RuntimeErrorObserver, IsToldOfAnErrorThatEndsTheRun) {
  ScratchDir dir;
  ObservedNumber = 0;
  ProgramRun run = RunPiece(dir, [] {
    SetRuntimeErrorObserver(Observe);
    SetErrorTraps(0xFFFF & ~(1u << (RTE_IO_ERROR - 1)));
    RuntimeError(RTE_IO_ERROR);  // taken back by the program: nothing to tell
    TakeError();
    SetErrorTraps(0xFFFF);
    EXPECT_EQ(ObservedNumber, 0);
    RuntimeError(RTE_OUT_OF_MEMORY);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(ObservedNumber, RTE_OUT_OF_MEMORY);
  EXPECT_EQ(ObservedMessage, ": OUT OF MEMORY ");
  EXPECT_EQ(run.console, RuntimeErrorReport("2: OUT OF MEMORY "));

  ObservedNumber = 0;
  RunPiece(dir, [] { RuntimeError(RTE_OUT_OF_MEMORY); });
  EXPECT_EQ(ObservedNumber, 0);
}

}  // namespace
