// The ZRC writer: where records start and run on, fix-ups with and without their own
// address line, the direct writers, the marks, and the end of the code space.
#include <gtest/gtest.h>

#include "compiler/codegen/emitter.h"
#include "zrc/opcodes.h"
#include "compiler/codegen/zrc_writer.h"
#include "tests/support/emit_run.h"
#include "tests/support/program_run.h"

namespace {

// Short sequences of emitter and writer calls run one after another, and the ZRC text they leave
// is compared with a spelled-out expectation, for some rows along with the location counter. One
// table covers the text of records, fix-ups and marks, the other the last usable addresses. The
// order of calls inside a sequence matters, since each instruction or data item moves the counter
// that later records and fix-ups refer to. Op supplies the plain one-byte instruction that shows
// where the code goes on.
void Op(uint8_t op) { Emit(op, 0, 0, FORM_NONE); }

TEST(ZrcWriter, FileBeginsWithALineBreakAndRecordZero) {
  EmitRun run = RunEmitCalls([] {
    Emit(ENTER, 0, 7, FORM_BYTE);
    WriteEndMark();
  });
  // The instruction's two bytes, 09 and 07, follow the address 0000 with no separator, and even
  // the first record has a line break before its ";".
  EXPECT_EQ(Visible(run.zrc), Visible("\r\n;00000907$"));
}

class ZrcRecords : public testing::TestWithParam<EmitCase> {};
TEST_P(ZrcRecords, WriteTheirText) { ExpectEmitCase(GetParam()); }

// Byte counts explain the addresses. In the second row ADD fills 0, the data byte 1 and the
// relocatable word 2 and 3, so SUB opens a record at 0004 and the counter ends at 5.
const EmitCase kRecords[] = {
    {.name = "a record runs on while each instruction follows the last",
     .calls = [] { Op(ADD); Op(SUB); },
     .zrc = ";0000 0D 0E"},
    {.name = "direct data sits in its own record, and the next instruction opens another",
     .calls = [] { Op(ADD); StartRecord(); WriteDataByte(0x41); WriteRelocWord(0x0010); Op(SUB); },
     .zrc = ";0000 0D ;0001 41 *0010 ;0004 0E",
     .locationCounter = 5},
    {.name = "hex fields: the low byte of a byte, four upper-case digits of a word",
     .calls = [] { StartRecord(); WriteHexByte(0x1E5); WriteHexWord(0x0F3A); },
     .zrc = ";ABCD E5 0F3A",
     .setup = {.start = 0xABCD}},
    {.name = "the word after FORNEXT continues the record once RecordEnd is set",
     .calls = [] {
       Emit(FORNEXT, 0, 5, FORM_LEVEL_BYTE);
       WriteRelocWord(0x0002);
       // The instruction takes bytes 0 to 2 and the word 3 and 4. Without this call DROP would
       // open its own record, as the instruction after direct data does above.
       SetRecordEnd();
       Op(DROP);
     },
     .zrc = ";0000 190005 *0002 28"},
    {.name = "link and end marks occupy no code",
     .calls = [] { Op(ADD); WriteLinkMark(); Op(SUB); WriteEndMark(); },
     .zrc = ";0000 0D % 0E $",
     .locationCounter = 2},
    {.name = "a fix-up is followed by code on the same line",
     .calls = [] {
       MarkLabel();
       Emit(JPF, 0, 0, FORM_ADDRESS);
       Op(ADD);
       // The argument is the address of the jump, not of its operand: a jump at 0 gives ^0001, the
       // byte after the opcode. The target is the current address, here 4.
       PatchJump(0);
       Op(SUB);
     },
     .zrc = ";0000 08*0000 0D ^0001 0E"},
    {.name = "a fix-up ends the dead code after a jump",
     .calls = [] { EmitJump(0); Op(ADD); PatchJump(0); Op(SUB); },
     .zrc = ";0000 07*0000 ^0001 0E",
     .locationCounter = 4},
    {.name = "a fix-up after code was taken back has its own address line",
     .calls = [] {
       MarkLabel();
       Emit(JPF, 0, 0, FORM_ADDRESS);
       EmitLoadWord(0, 5);
       EmitConstant(0);
       Op(ADD);  // X + 0: the push of 0 is taken back
       // The 41 at address 4 is already in the text when the counter drops back to 4. The fix-up
       // therefore needs ;0004 before it, and SUB then lands on the byte that was taken back.
       PatchJump(0);
       Op(SUB);
     },
     .zrc = ";0000 08*0000 85 41 ;0004 ^0001 0E"},
    {.name = "a fix-up after direct data has its own address line",
     .calls = [] {
       MarkLabel();
       Emit(JSR, 0, 0, FORM_ADDRESS);
       StartRecord();
       WriteDataByte(0x48);
       WriteDataByte(0xC9);
       // JSR fills 0 to 2 and the two data bytes 3 and 4, so the fix-up targets 5 and states that
       // address itself.
       PatchJump(0);
       Op(ADD);
     },
     .zrc = ";0000 26*0000 ;0003 48 C9 ;0005 ^0001 0D"},
    {.name = "a fix-up is a label: the constants on either side do not fold",
     .calls = [] { EmitConstant(2); PatchJump(0x10); EmitConstant(3); Op(ADD); },
     .zrc = ";0000 43 ^0011 44 0D"},
};
INSTANTIATE_TEST_SUITE_P(Writer, ZrcRecords, testing::ValuesIn(kRecords));

// The last byte of code may sit at 0xFFFE, leaving 0xFFFF for the loader's zero byte;
// anything further is runtime error 2, whichever path advances the counter.
struct LimitCase {
  std::string name;
  std::function<void()> calls;
  uint16_t start;
  std::string zrc;  // readable; empty: the run ends with runtime error 2
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class CodeSpace : public testing::TestWithParam<LimitCase> {};
TEST_P(CodeSpace, EndsAtAddressFFFF) {
  const LimitCase& c = GetParam();
  SCOPED_TRACE(c.name);
  EmitRun run = RunEmitCalls(c.calls, {.start = c.start});
  // The empty text selects the failing branch, where only the status and the console count.
  if (c.zrc.empty()) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Visible(run.console), Visible("\x07\r\nERROR 2: OUT OF MEMORY \r\n"));
  } else {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Visible(run.console), "");
    EXPECT_EQ(Visible(run.zrc), Visible(ZrcLines(c.zrc)));
    // Every row that fits is built to fill the space exactly, so one final counter value serves
    // them all.
    EXPECT_EQ(run.locationCounter, 0xFFFF);
  }
}

// In the row with code taken back, the two constants bring the counter to FFFF. Folding returns it
// to FFFD, 46 is written there and SUB at FFFE, so the limit applies to the counter and not to the
// amount of text written.
const LimitCase kLimits[] = {
    {"an instruction ending at FFFE", [] { Op(ADD); WriteEndMark(); }, 0xFFFE, ";FFFE 0D $"},
    {"a relocatable word ending at FFFE", [] { StartRecord(); WriteRelocWord(0x0010); }, 0xFFFD,
     ";FFFD *0010"},
    {"code taken back and written again below the limit",
     [] { EmitConstant(2); EmitConstant(3); Op(ADD); Op(SUB); }, 0xFFFD, ";FFFD 43 44 ;FFFD 46 0E"},
    {"an instruction byte at FFFF", [] { Op(ADD); }, 0xFFFF, ""},
    {"a jump running past FFFF", [] { EmitJump(0); }, 0xFFFE, ""},
    {"a word constant running past FFFF", [] { EmitConstant(300); }, 0xFFFD, ""},
    {"a real constant running past FFFF", [] { Emit(PUSHR, 0, 0, FORM_REAL); }, 0xFFFA, ""},
    {"a data byte at FFFF", [] { WriteDataByte(0); }, 0xFFFF, ""},
    {"a relocatable word running past FFFF", [] { WriteRelocWord(0); }, 0xFFFE, ""},
};
INSTANTIATE_TEST_SUITE_P(Writer, CodeSpace, testing::ValuesIn(kLimits));

}  // namespace
