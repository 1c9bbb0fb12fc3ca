// The listing byte for byte: small programs compiled from source and hand-made ZRC
// files, each expected line worked out from the opcode table and the loading rules
// (the code of each source is the one the compiler's own tests pin).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_run.h"
#include "tests/zrcdis/zrcdis_run.h"

namespace {

std::string Listing(const ScratchDir& dir, const std::vector<std::string>& args = {"PROG"}) {
  ZrcdisRun run = RunZrcdis(dir, args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return run.out;
}

// The columns themselves, written out once: offset, two blanks, the bytes in 23
// columns, two blanks, the mnemonic in 8, a blank, the operands.
const char kTwoPlusThreeSource[] = "int X;\r\nbegin X:= 2+3 end\r\n";
const char kTwoPlusThreeListing[] =
    "; PROG.ZRC: 7 bytes, 6 code, 0 text, 1 data\n"
    "0000  09 07                    ENTER    7\n"
    "0002  46                       PUSHS    5\n"
    "0003  3C 05                    STOS     5  ; global\n"
    "0005  06                       RET\n"
    "0006  00                       .BYTE\n";

TEST(ZrcdisListing, WorkedExampleColumnByColumn) {
  ScratchDir dir;
  CompileProgram(dir, kTwoPlusThreeSource);
  EXPECT_EQ(Listing(dir), kTwoPlusThreeListing);
}

// Files listed one after the other in one process: what a larger file left in the image
// and the code map is no part of the next listing.
TEST(ZrcdisListing, AnEarlierLargerFileLeavesNothingBehind) {
  ScratchDir dir;
  dir.Write("BIG.ZRC", "\r\n;000007*0009852707#00030026*000326*001101022C7F8000000008*0040071B00AABB$");
  EXPECT_EQ(RunZrcdis(dir, {"BIG"}).status, 0);
  CompileProgram(dir, kTwoPlusThreeSource);
  EXPECT_EQ(Listing(dir), kTwoPlusThreeListing);
}

// F(N) with case, for and return: CALL and its level and argument bytes, CASE and
// FORTEST targets, the FORNEXT dropped after return leaving its target word as data
// (and naming the FORTEST), the fix-ups completing every forward jump.
TEST(ZrcdisListing, ProcedureCaseAndFor) {
  ScratchDir dir;
  CompileProgram(dir,
                 "int X;\r\n"
                 "func F(N); int N;\r\n"
                 "  int I;\r\n"
                 "  case N of\r\n"
                 "    1: for I:= 1, 10 do return I\r\n"
                 "  other return 0;\r\n"
                 "begin X:= F(1) end\r\n");
  EXPECT_EQ(Listing(dir),
            "; PROG.ZRC: 48 bytes, 45 code, 0 text, 3 data\n" +
                Row("0000", "07 24 00", "JMP", "*L0024") +
                "L0003:  ; called\n" +
                Row("0003", "09 04", "ENTER", "4") +
                Row("0005", "80", "LODS", "0  ; local") +
                Row("0006", "42", "PUSHS", "1") +
                Row("0007", "25 1D 00", "CASE", "*L001D") +
                Row("000A", "42", "PUSHS", "1") +
                Row("000B", "3C 02", "STOS", "2  ; local") +
                Row("000D", "4B", "PUSHS", "10") +
                Row("000E", "82", "LODS", "2  ; local") +
                "L000F:  ; named by a word\n" +
                Row("000F", "18 1A 00", "FORTEST", "*L001A") +
                Row("0012", "28", "DROP") +
                Row("0013", "28", "DROP") +
                Row("0014", "82", "LODS", "2  ; local") +
                Row("0015", "3C 01", "STOS", "1  ; global") +
                Row("0017", "06", "RET") +
                Row("0018", "0F 00", ".WORD", "*L000F") +
                "L001A:  ; jump target\n" +
                Row("001A", "07 22 00", "JMP", "*L0022") +
                "L001D:  ; jump target\n" +
                Row("001D", "28", "DROP") +
                Row("001E", "41", "PUSHS", "0") +
                Row("001F", "3C 01", "STOS", "1  ; global") +
                Row("0021", "06", "RET") +
                "L0022:  ; jump target\n" +
                Row("0022", "28", "DROP") +
                Row("0023", "06", "RET") +
                "L0024:  ; jump target\n" +
                Row("0024", "09 07", "ENTER", "7") +
                Row("0026", "42", "PUSHS", "1") +
                Row("0027", "05 22 03 00", "CALL", "*L0003, level 2, 2 bytes") +
                Row("002B", "81", "LODS", "1  ; global") +
                Row("002C", "3C 05", "STOS", "5  ; global") +
                Row("002E", "06", "RET") +
                Row("002F", "00", ".BYTE"));
}

// "Hi" is 48 E9 (the last byte with bit 7); 'Hi' is the codes 17, 37, 18, 39 in the
// words 30297 and 39: 59 76 27 00. Each JSR lands after its text.
TEST(ZrcdisListing, PlainAndPackedStrings) {
  ScratchDir dir;
  CompileProgram(dir, "int S, T;\r\nbegin S:= \"Hi\"; T:= 'Hi' end\r\n");
  EXPECT_EQ(Listing(dir),
            "; PROG.ZRC: 20 bytes, 13 code, 6 text, 1 data\n" +
                Row("0000", "09 09", "ENTER", "9") +
                Row("0002", "26 07 00", "JSR", "*L0007") +
                Row("0005", "48 E9", ".TEXT", "\"Hi\"") +
                "L0007:  ; jump target\n" +
                Row("0007", "3C 05", "STOS", "5  ; global") +
                Row("0009", "26 10 00", "JSR", "*L0010") +
                Row("000C", "59 76 27 00", ".PACKED", "'Hi'") +
                "L0010:  ; jump target\n" +
                Row("0010", "3C 07", "STOS", "7  ; global") +
                Row("0012", "06", "RET") +
                Row("0013", "00", ".BYTE"));
}

// A JMP over each table, then PUSHW or PUSHR naming it: 1, -2, 300 as words; 1.0 and
// 0.5 as the reals 80 40 00 00 00 and 7F 40 00 00 00. R at global offset 7 is stored
// with STOR 0,7.
TEST(ZrcdisListing, TablesOfIntegersAndReals) {
  ScratchDir dir;
  CompileProgram(dir, "int T; real R;\r\nbegin T:= [1, -2, 300]; R:= [1.0, 0.5] end\r\n");
  EXPECT_EQ(Listing(dir),
            "; PROG.ZRC: 40 bytes, 23 code, 0 text, 17 data\n" +
                Row("0000", "09 0C", "ENTER", "12") +
                Row("0002", "07 0B 00", "JMP", "*L000B") +
                "L0005:  ; table of integers\n" +
                Row("0005", "01 00", ".INT", "1") +
                Row("0007", "FE FF", ".INT", "-2") +
                Row("0009", "2C 01", ".INT", "300") +
                "L000B:  ; jump target\n" +
                Row("000B", "0B 05 00", "PUSHW", "*L0005") +
                Row("000E", "3C 05", "STOS", "5  ; global") +
                Row("0010", "07 1D 00", "JMP", "*L001D") +
                "L0013:  ; table of reals\n" +
                Row("0013", "80 40 00 00 00", ".REAL", "1") +
                Row("0018", "7F 40 00 00 00", ".REAL", "0.5") +
                "L001D:  ; jump target\n" +
                Row("001D", "2C 13 00 00 00 00", "PUSHR", "*L0013") +
                Row("0023", "2B 00 07", "STOR", "0,7") +
                Row("0026", "06", "RET") +
                Row("0027", "00", ".BYTE"));
}

// The nested table and the string come first, then the outer table's two relocated
// elements naming them.
TEST(ZrcdisListing, NestedTableAndString) {
  ScratchDir dir;
  CompileProgram(dir, "int T;\r\nbegin T:= [[1, 2], \"A\"] end\r\n");
  EXPECT_EQ(Listing(dir),
            "; PROG.ZRC: 21 bytes, 11 code, 0 text, 10 data\n" +
                Row("0000", "09 07", "ENTER", "7") +
                Row("0002", "07 0E 00", "JMP", "*L000E") +
                "L0005:  ; element of a table of integers\n" +
                Row("0005", "01 00", ".INT", "1") +
                Row("0007", "02 00", ".INT", "2") +
                "L0009:  ; element of a table of integers\n" +
                Row("0009", "C1", ".TEXT", "\"A\"") +
                "L000A:  ; table of integers\n" +
                Row("000A", "05 00", ".INT", "*L0005") +
                Row("000C", "09 00", ".INT", "*L0009") +
                "L000E:  ; jump target\n" +
                Row("000E", "0B 0A 00", "PUSHW", "*L000A") +
                Row("0011", "3C 05", "STOS", "5  ; global") +
                Row("0013", "06", "RET") +
                Row("0014", "00", ".BYTE"));
}

// By hand: a frameless body at 3 called by JSR (which returns), an entry stub at 5 that
// only code outside calls, a JSR over two bytes that are no text, a real constant, a
// test whose target lies outside the image, a jump without relocation into its own
// operand (the label stands inside the line), and unreachable bytes.
TEST(ZrcdisListing, HandMadeControlFlow) {
  ScratchDir dir;
  dir.Write("PROG.ZRC",
            "\r\n;000007*0009852707#00030026*000326*001101022C7F8000000008*0040071B00AABB$");
  EXPECT_EQ(Listing(dir),
            "; PROG.ZRC: 32 bytes, 26 code, 2 text, 4 data\n" +
                Row("0000", "07 09 00", "JMP", "*L0009") +
                "L0003:  ; called, jump target\n" +
                Row("0003", "85", "LODS", "5  ; global") +
                Row("0004", "27", "RTS") +
                "L0005:  ; entry\n" +
                Row("0005", "07 03 00", "JMP", "*L0003") +
                Row("0008", "00", ".BYTE") +
                "L0009:  ; jump target\n" +
                Row("0009", "26 03 00", "JSR", "*L0003") +
                Row("000C", "26 11 00", "JSR", "*L0011") +
                Row("000F", "01 02", ".BYTE") +
                "L0011:  ; jump target\n" +
                Row("0011", "2C 7F 80 00 00 00", "PUSHR", "-1") +
                Row("0017", "08 40 00", "JPF", "*0040  ; outside the image") +
                "L001B:  ; jump target, inside the next line\n" +
                Row("001A", "07 1B 00", "JMP", "L001B") +
                Row("001D", "AA BB", ".BYTE") +
                Row("001F", "00", ".BYTE"));
}

// Each element as read, with its place in the text; the entry stub at 0 is a root, the
// zero byte at 6 is reached as EXIT.
TEST(ZrcdisListing, RecordsAsRead) {
  ScratchDir dir;
  dir.Write("PROG.ZRC", "\r\n;000007#0000%0102\r\n^0001AB$");
  EXPECT_EQ(Listing(dir, {"--records", "PROG"}),
            "; records as read: line:column, the mark, what it stored\n"
            ";  2:1           ;0000  record 0000: 07\n"
            ";  2:8           #0000  entry word 0000 at 0001\n"
            ";  2:13          %      link at 0003, then 0003: 01 02\n"
            ";  3:1           ^0001  fix-up 0001-0002 := 0005, then 0005: AB\n"
            ";  3:8           $      end at 0006\n"
            "; PROG.ZRC: 7 bytes, 5 code, 0 text, 2 data\n"
            "L0000:  ; entry\n" +
                Row("0000", "07 05 00", "JMP", "*L0005") +
                Row("0003", "01 02", ".BYTE") +
                "L0005:  ; jump target\n" +
                Row("0005", "AB", "LODS", "43  ; global") +
                Row("0006", "00", "EXIT"));
}

}  // namespace
