// The error report: the replay of the ring buffer, the numbered message with its "*"
// expanded, the prompt and what each answer does.
#include <gtest/gtest.h>

#include "compiler/driver/device_record.h"
#include "compiler/driver/error_report.h"
#include "compiler/lexer/scanner.h"
#include "runtime/devices.h"
#include "tests/support/source_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/transcripts.h"

namespace {

uint16_t NumberToReport = 0;

// Reads the whole source, then reports; records the error count and the ZRC device.
void ReadThenReport() {
  ReadChars();
  ReportError(NumberToReport);
  Recorded().tokens = {std::to_string(ErrorCount), std::to_string(OutputDevice)};
}

SourceRun Report(uint16_t n, const std::string& source, const std::string& input, bool list = false) {
  NumberToReport = n;
  return RunSource({.files = {{"MAIN.MRV", source}}, .reader = ReadThenReport, .input = input,
                    .listOnConsole = list});
}

std::string Header(int n) { return ErrorHeader(n); }

TEST(ErrorReport, TheReplayShowsTheLast255CharactersRead) {
  std::string source;
  for (int i = 0; i < 30; ++i) source += "0123456789";
  SourceRun run = Report(41, source, "y\n");
  EXPECT_EQ(Visible(run.console), Visible(source.substr(300 - 255) + "\r\n" + Header(41) +
                                          "\";\" EXPECTED BUT NOT FOUND\r\n" + kPrompt + "y\r\n"));
}

// The source is held a block of 8,192 bytes at a time: the replay takes the end of one
// block and the start of the next. A 0x1A inside the file ends the comment it stands in
// and the reading, and is no source character: the replay leaves it out.
TEST(ErrorReport, TheReplayRunsOnAcrossTheSourceBlocks) {
  std::string source;
  while (source.size() < 65536 + 100) source += "0123456789";
  SourceRun run = Report(41, source, "y\n");
  EXPECT_EQ(Visible(run.console), Visible(source.substr(source.size() - 255) + "\r\n" + Header(41) +
                                          "\";\" EXPECTED BUT NOT FOUND\r\n" + kPrompt + "y\r\n"));
  std::string tail = std::string(200, 'a') + "\\b\x1A" + "c\\";
  run = Report(41, std::string(65536 - 100, ' ') + tail, "y\n");
  EXPECT_EQ(Visible(run.console), Visible(std::string(53, ' ') + std::string(200, 'a') + "\\b\r\n" +
                                          Header(41) + "\";\" EXPECTED BUT NOT FOUND\r\n" + kPrompt + "y\r\n"));
}

TEST(ErrorReport, WithTheListingOnTheConsoleThereIsNoReplay) {
  SourceRun run = Report(70, "AB", "\n", true);
  EXPECT_EQ(Visible(run.console), Visible("AB" + Header(70) + "BAD FILE SPEC\r\n" + kPrompt + "\r\n"));
}

struct MessageCase {
  uint16_t n;
  std::string line;
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << "error " << c.n; }

class Messages : public testing::TestWithParam<MessageCase> {};
TEST_P(Messages, ExpandEveryStarAndShowAQuestionMarkWhereThereIsNone) {
  const MessageCase& c = GetParam();
  SourceRun run = Report(c.n, "X", "y\n");
  EXPECT_EQ(Visible(run.console),
            Visible("X\r\n" + Header(c.n) + c.line + "\r\n" + kPrompt + "y\r\n"));
}

const MessageCase kMessages[] = {
    {21, "\":=\" EXPECTED BUT NOT FOUND"},
    {22, "'THEN' EXPECTED BUT NOT FOUND"},
    {50, "\"]\" EXPECTED BUT NOT FOUND"},
    {61, "EOF EXPECTED BUT NOT FOUND"},
    {67, "'PROC' OR 'FUNC' EXPECTED BUT NOT FOUND"},
    {6, "NUMBER OUT OF RANGE"},
    {7, "NUMBER OUT OF RANGE"},
    {68, "'EPROC'S AND 'LINK'S MUST BE GLOBAL"},
    {1, "TOO MANY VARIABLES"},
    {0, "?"},
    {8, "?"},
    {25, "?"},
    {59, "?"},
};
INSTANTIATE_TEST_SUITE_P(ErrorReport, Messages, testing::ValuesIn(kMessages));

// Anything but "n" or "N" as the first character of the line goes on: the error is
// counted and the ZRC output goes to the null device.
struct AnswerCase {
  std::string input, echo;
  bool goesOn;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << "answer " << Visible(c.input); }

class Answers : public testing::TestWithParam<AnswerCase> {};
TEST_P(Answers, DecideWhetherTheRunGoesOn) {
  const AnswerCase& c = GetParam();
  SourceRun run = Report(41, "X", c.input);
  EXPECT_EQ(Visible(run.console),
            Visible("X\r\n" + Header(41) + "\";\" EXPECTED BUT NOT FOUND\r\n" + kPrompt + c.echo));
  EXPECT_EQ(run.status, c.goesOn ? 0 : 1);
  std::vector<std::string> recorded;
  if (c.goesOn) recorded = {"1", "7"};
  EXPECT_EQ(run.tokens, recorded);
}

const AnswerCase kAnswers[] = {
    {"y\n", "y\r\n", true},   {"Y\n", "Y\r\n", true},   {"x\n", "x\r\n", true},
    {"\n", "\r\n", true},     {"", "\r\n", true},       {" n\n", " n\r\n", true},
    {"n\n", "n\r\n", false},  {"N\n", "N\r\n", false},  {"no\r\n", "no\r\n", false},
};
INSTANTIATE_TEST_SUITE_P(ErrorReport, Answers, testing::ValuesIn(kAnswers));

// The ring is not emptied by a replay: the second report shows the first one's text
// again, followed by what was read since; the answers are taken line by line.
TEST(ErrorReport, ASecondReportReplaysTheTextAgain) {
  SourceRun run = RunSource({.files = {{"MAIN.MRV", "AB CD"}}, .reader = [] {
    GetToken();
    ReportError(ERR_UNDECLARED_NAME);
    GetToken();
    ReportError(ERR_NAME_ALREADY_DECLARED);
    Recorded().tokens = {std::to_string(ErrorCount)};
  }, .input = "y\n\n"});
  EXPECT_EQ(Visible(run.console),
            Visible("AB \r\n" + Header(10) + "UNDECLARED NAME\r\n" + kPrompt + "y\r\n" +
                    "AB CD\r\n" + Header(11) + "NAME ALREADY DECLARED\r\n" + kPrompt + "\r\n"));
  EXPECT_EQ(run.tokens, std::vector<std::string>{"2"});
}

TEST(ErrorReport, AbandonCompilationEndsTheRunWithStatus1) {
  SourceRun run = RunSource({.files = {{"MAIN.MRV", ""}}, .reader = [] {
    AbandonCompilation();
  }});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, "");
}

}  // namespace
