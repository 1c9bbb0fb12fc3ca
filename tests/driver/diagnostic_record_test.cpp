// The diagnostic record as an embedding takes it in process: the observer sees every
// report with its file, line, the line's offset, the token's columns, severity, number
// and message, before the console asks whether to go on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/driver/compiler_main.h"
#include "compiler/driver/device_record.h"
#include "compiler/driver/error_report.h"
#include "compiler/driver/source_input.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/blocks.h"
#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "tests/support/program_run.h"

namespace {

std::vector<Diagnostic> Seen;

void Keep(const Diagnostic& d) { Seen.push_back(d); }

// The compiler's own steps, with the observer set after the reset and no ZRC file.
void CompileMain() {
  SetDeviceRecordWord(DR_OUTPUT, DEV_NULL);
  OpenSource("MAIN.MRV");
  FileSelect(SourceHandle, 'I');
  OpenDevices();
  SetRuntimeErrorObserver(ReportRuntimeErrorAtSource);
  GetChar();
  GetToken();
  CompileBlock(0);
}

void CompileWithObserver() {
  ResetCompiler();
  SetDiagnosticObserver(Keep);
  CompileMain();
}

// As a run starts: the standard-error writer is the observer.
void CompileAsStarted() {
  ResetCompiler();
  CompileMain();
}

struct RecordCase {
  std::string name;
  std::string source;
  uint32_t line;
  uint64_t lineStart;
  uint32_t column;
  uint32_t endColumn;
  DiagnosticSeverity severity;
  uint16_t number;
  std::string message;
};

std::string RowName(const testing::TestParamInfo<RecordCase>& row) { return row.param.name; }

class DiagnosticRecord : public testing::TestWithParam<RecordCase> {};

TEST_P(DiagnosticRecord, DescribesTheFirstReport) {
  const RecordCase& c = GetParam();
  ScratchDir dir;
  dir.Write("MAIN.MRV", c.source);
  Seen.clear();
  RunInProcess(dir, CompileWithObserver, "compiler", {}, "Y\nY\nY\nY\n");
  ASSERT_FALSE(Seen.empty());
  const Diagnostic& d = Seen.front();
  EXPECT_STREQ(d.file, "MAIN.MRV");
  EXPECT_EQ(d.line, c.line);
  EXPECT_EQ(d.lineStart, c.lineStart);
  EXPECT_EQ(d.column, c.column);
  EXPECT_EQ(d.endColumn, c.endColumn);
  EXPECT_EQ(d.severity, c.severity);
  EXPECT_EQ(d.number, c.number);
  EXPECT_STREQ(d.message, c.message.c_str());
}

const RecordCase kRecords[] = {
    {"a_name_spans_its_characters", "begin Yvalue end", 1, 0, 7, 13, DS_ERROR, 10,
     "UNDECLARED NAME"},
    {"a_comment_after_the_token_is_not_in_it", "begin Yv\\note\\ end", 1, 0, 7, 9, DS_ERROR,
     10, "UNDECLARED NAME"},
    {"the_message_has_its_star_written_out", "int X;\r\nbegin X:= 1 X:= 2 end", 2, 8, 13, 14,
     DS_ERROR, 41, "\";\" EXPECTED BUT NOT FOUND"},
    {"the_warning_spans_the_literal", "real R;\r\nbegin R:= 1E39 end", 2, 9, 11, 15,
     DS_WARNING, 0, "EXPONENT TOO BIG"},
    {"the_end_of_file_takes_no_room", "int X;\nbegin X:= 1", 2, 7, 12, 12, DS_ERROR, 62,
     "EOF INSIDE A BLOCK"},
    {"a_string_over_two_lines_is_marked_at_its_quote", "int X;\nbegin X:= \"ab\ncd", 2, 7,
     11, 11, DS_ERROR, 63, "EOF INSIDE A STRING"},
    {"a_fatal_error_stands_at_the_current_character", "begin x", 1, 0, 8, 8, DS_FATAL, 3,
     "I/O ERROR"},
    {"lone_carriage_returns_end_lines", "int X;\rbegin\r\r  X:= Y end", 4, 14, 7, 8, DS_ERROR,
     10, "UNDECLARED NAME"},
};

INSTANTIATE_TEST_SUITE_P(Reports, DiagnosticRecord, testing::ValuesIn(kRecords),
                         RowName);

// Places where one block of the source text held (8,192 bytes) ends and the next
// begins, at 65,536. The text before them is 1,023 lines of 64 bytes (65,472 bytes),
// each a closed comment, their ends LF, CR LF and CR in turn, then one line that moves
// the case onto the block's end; the reported line is therefore 1,025.
std::string BeforeTheBoundary(size_t padBytes, const std::string& padEnd) {
  const char* const ends[] = {"\n", "\r\n", "\r"};
  std::string text;
  for (int k = 0; k < 1023; ++k) {
    std::string end = ends[k % 3];
    text += "\\" + std::string(62 - end.size(), 'f') + "\\" + end;
  }
  return text + "\\" + std::string(padBytes - 2 - padEnd.size(), 'p') + "\\" + padEnd;
}

TEST(DiagnosticRecord, PlacesAcrossTheSourceBlocks) {
  struct Case {
    const char* name;
    std::string source;
    uint64_t lineStart;
    uint32_t endColumn;
  };
  const Case cases[] = {
      // "Yvalue" from 65,534 to 65,539.
      {"a name across the boundary", BeforeTheBoundary(56, "\n") + "begin Yvalue end", 65528, 13},
      // CR at 65,535, LF at 65,536: one line end.
      {"a CR LF across the boundary", BeforeTheBoundary(65, "\r\n") + "begin Y end", 65537, 8},
      // A lone CR as the block's last byte.
      {"a lone CR at the block's end", BeforeTheBoundary(64, "\r") + "begin Y end", 65536, 8},
      // The comment after the name starts at 65,534, before the boundary, and ends after it.
      {"a comment after the name across the boundary", BeforeTheBoundary(54, "\n") + "begin Yv\\note\\ end",
       65526, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Write("MAIN.MRV", c.source);
    Seen.clear();
    RunInProcess(dir, CompileWithObserver, "compiler", {}, "Y\nY\n");
    ASSERT_FALSE(Seen.empty());
    const Diagnostic& d = Seen.front();
    EXPECT_EQ(d.number, 10);
    EXPECT_EQ(d.line, 1025u);
    EXPECT_EQ(d.lineStart, c.lineStart);
    EXPECT_EQ(d.column, 7u);
    EXPECT_EQ(d.endColumn, c.endColumn);
  }
}

// Include files at the same depth are read into the same buffer one after the other:
// where a comment ended in the first says nothing about the second, whose name ends at
// the byte where A's comment ended.
TEST(DiagnosticRecord, AnIncludeFileStartsWithoutTheCommentOfTheOneBefore) {
  ScratchDir dir;
  dir.Write("MAIN.MRV", "begin include A; include B; end");
  dir.Write("A.MRV", "\\c\\ ");
  dir.Write("B.MRV", "Yab end");
  Seen.clear();
  RunInProcess(dir, CompileWithObserver, "compiler", {}, "Y\nY\n");
  ASSERT_FALSE(Seen.empty());
  const Diagnostic& d = Seen.front();
  EXPECT_STREQ(d.file, "B.MRV");
  EXPECT_EQ(d.number, 10);
  EXPECT_EQ(d.line, 1u);
  EXPECT_EQ(d.column, 1u);
  EXPECT_EQ(d.endColumn, 4u);
}

// A new run starts with the standard-error writer as its observer: the observer of an
// earlier run hears nothing of it.
TEST(DiagnosticRecord, ObserverIsSetAfreshEveryRun) {
  ScratchDir dir;
  dir.Write("MAIN.MRV", "begin Y end");
  Seen.clear();
  RunInProcess(dir, CompileWithObserver, "compiler", {}, "Y\n");
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen.front().number, 10);
  RunInProcess(dir, CompileAsStarted, "compiler", {}, "Y\n");
  EXPECT_EQ(Seen.size(), 1u);
}

}  // namespace
