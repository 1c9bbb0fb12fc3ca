// The debug information's text form: a file reads back to the same text, every record
// that breaks the form is refused with its line, and the look-ups by address find the
// statement and the innermost procedure.
#include "zrc/debug_info.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fact nested in Outer; a real constant, a table and statements in two files.
const std::string kText =
    "MERVO-DEBUG 1\n"
    "dir /work\n"
    "code 48\n"
    "file PROG.MRV\n"
    "file LIB/DEFS.MRV\n"
    "proc OUTER 0003 0028 2 2 frame int 1 -\n"
    "proc FACT 0006 0020 4 2 frame real 1 0\n"
    "var 0 A 2 0000 addr param\n"
    "var 1 N 4 0000 int param\n"
    "var - TOTAL 0 0005 real local\n"
    "const - LIMIT int -3\n"
    "const 1 HALF real 7F40000000\n"
    "data 0028 002E itable\n"
    "L 0008 4 5\n"
    "L 0010 5 7 1\n"
    "L 0022 9 3\n";

TEST(DebugInfoText, ReadsBackToTheSameText) {
  DebugInfo info;
  std::string error;
  // A failed parse must end the test here, since the checks below index into the lists it fills.
  ASSERT_TRUE(ParseDebugInfo(kText, info, error)) << error;
  EXPECT_EQ(FormatDebugInfo(info), kText);
  EXPECT_EQ(info.codeLength, 48u);
  // An int constant is held as 16-bit two's complement: -3 is 10000h - 3 = FFFDh.
  EXPECT_EQ(info.constants[0].value, 0xFFFD);
  EXPECT_EQ(info.variables[0].type, DT_ADDR);
  EXPECT_TRUE(info.procedures[1].realResult);
  EXPECT_EQ(DebugFilePath(info, 1), "/work/LIB/DEFS.MRV");
}

TEST(DebugInfoText, FindsTheStatementAndTheInnermostProcedureOfAnAddress) {
  DebugInfo info;
  std::string error;
  ASSERT_TRUE(ParseDebugInfo(kText, info, error)) << error;
  EXPECT_EQ(LineAt(info, 0x0007), nullptr);
  EXPECT_EQ(LineAt(info, 0x0008)->line, 4u);
  EXPECT_EQ(LineAt(info, 0x0021)->line, 5u);
  EXPECT_EQ(LineAt(info, 0xFFFF)->line, 9u);
  // A range includes its start but not its end: 0006 is already FACT, 0020 is OUTER again, and
  // 0028 is outside both.
  EXPECT_EQ(ProcedureAt(info, 0x0005), 0);
  EXPECT_EQ(ProcedureAt(info, 0x0006), 1);
  EXPECT_EQ(ProcedureAt(info, 0x0020), 0);
  EXPECT_EQ(ProcedureAt(info, 0x0028), GLOBAL_SCOPE);
  // The L record at 0010 ends in file number 1; the one at 0022 has no file number and means file
  // 0.
  EXPECT_EQ(SourcePlaceText(info, 0x0011, true), "LIB/DEFS.MRV:5:7, in procedure FACT");
  EXPECT_EQ(SourcePlaceText(info, 0x0023, true), "PROG.MRV:9:3, in procedure OUTER");
  EXPECT_EQ(SourcePlaceText(info, 0x0002, true), "");
}

struct BadRecord {
  std::string name;
  std::string record;  // put after the procedures, before the lines
  std::string error;
};

// The text around the record defines procedures 0 and 1 and file 0. So scope 2 and file 7 do not
// exist, and LOOP, which would be procedure 2, names itself as its outer one. 40000 exceeds the
// signed 16-bit range, 7F4000 is three bytes of a real's five, and the second L at 0004 shows that
// an equal address does not count as rising.
const BadRecord kBad[] = {
    {"UnknownTag", "struct X", "line 8: a bad record"},
    {"ShortAddress", "data 28 002E itable", "line 8: a bad record"},
    {"LowerCaseHex", "data 002e 0030 itable", "line 8: a bad record"},
    {"UnknownDataKind", "data 0028 002E words", "line 8: a bad record"},
    {"ScopeOfNoProcedure", "var 2 X 0 0005 int local", "line 8: a bad record"},
    {"UnknownType", "var - X 0 0005 byte local", "line 8: a bad record"},
    {"ParamOrLocal", "var - X 0 0005 int global", "line 8: a bad record"},
    {"ShortReal", "const - R real 7F4000", "line 8: a bad record"},
    {"IntOutOfRange", "const - R int 40000", "line 8: a bad record"},
    {"OuterItself", "proc LOOP 0030 0040 2 0 frame int 0 2", "line 8: a bad record"},
    {"LineOfNoFile", "L 0001 1 1 7", "line 8: a bad record"},
    {"LinesNotRising", "L 0004 1 1", "line 8: a bad record"},
    {"Blank", "", "line 8: a bad record"},
};

void PrintTo(const BadRecord& c, std::ostream* os) { *os << c.name; }

class DebugInfoRecords : public testing::TestWithParam<BadRecord> {};

TEST_P(DebugInfoRecords, AreRefusedWithTheirLine) {
  const BadRecord& c = GetParam();
  std::string text = "MERVO-DEBUG 1\ndir /work\nfile PROG.MRV\nproc P 0003 0010 2 0 frame int 0 -\n"
                     "proc Q 0004 0008 4 0 frame int 0 0\nvar - TOTAL 0 0005 int local\n"
                     "L 0004 2 1\n" + c.record + "\n";
  DebugInfo info;
  std::string error;
  EXPECT_FALSE(ParseDebugInfo(text, info, error));
  EXPECT_EQ(error, c.error);
}

// The names become part of the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(DebugInfoText, DebugInfoRecords, testing::ValuesIn(kBad),
                         [](const auto& row) { return row.param.name; });

TEST(DebugInfoText, AnotherVersionIsRefused) {
  DebugInfo info;
  std::string error;
  for (std::string text : {"", "MERVO-DEBUG 2\nfile P.MRV\n", "file P.MRV\n"}) {
    EXPECT_FALSE(ParseDebugInfo(text, info, error)) << text;
    EXPECT_EQ(error, "line 1: not debug information of this version");
  }
}

}  // namespace
