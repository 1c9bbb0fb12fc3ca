// Every instruction in a small hand-made image loaded at 0100h: the evaluation stack it
// leaves (bottom first, each word low byte first), the memory it changes, and the
// runtime error it raises, with the offset of the failing instruction and the step.
// Targets in the code are absolute addresses (the image relocated to 0100h).
#include <gtest/gtest.h>

#include "tests/zrcrun/zrcrun_fixture.h"
#include "zrc/opcodes.h"
#include "zrcrun/services.h"

namespace {

struct MemoryCheck {
  uint32_t address;
  std::string bytes;
};

struct OpcodeCase {
  std::string name;
  std::string code;
  std::string stack;  // after a normal end
  uint8_t error = RUN_OK;
  uint16_t offset = 0;  // of the failing instruction
  uint64_t steps = 0;   // when not 0: the step count at the end
  std::vector<MemoryCheck> memory;
  MachineLayout layout = {};
  uint64_t stepLimit = 10'000'000;
};

std::string CaseName(const testing::TestParamInfo<OpcodeCase>& info) { return info.param.name; }

class Opcodes : public testing::TestWithParam<OpcodeCase> {
 protected:
  void SetUp() override { ResetServices(stdin, stdout, nullptr); }
};

TEST_P(Opcodes, StackMemoryAndErrors) {
  const OpcodeCase& c = GetParam();
  RunOutcome outcome = RunCode(c.code, c.layout, c.stepLimit);
  if (c.error == RUN_OK) {
    EXPECT_NE(outcome.end, RunEnd::ERROR) << RunErrorName(outcome.error) << " at " << outcome.offset;
    EXPECT_EQ(StackText(), c.stack);
  } else {
    EXPECT_EQ(outcome.end, RunEnd::ERROR);
    EXPECT_EQ(int{outcome.error}, int{c.error}) << RunErrorName(outcome.error);
    EXPECT_EQ(outcome.offset, c.offset);
  }
  if (c.steps != 0) {
    EXPECT_EQ(Machine.steps, c.steps);
  }
  for (const MemoryCheck& m : c.memory)
    EXPECT_EQ(MemoryText(m.address, static_cast<uint32_t>(HexBytes(m.bytes).size())), m.bytes)
        << "at " << std::hex << m.address;
}

const MachineLayout kSmallData{.base = 0x100, .data = 0x8000, .dataSize = 0x10};

INSTANTIATE_TEST_SUITE_P(Constants, Opcodes, testing::Values(
    OpcodeCase{.name = "PushsMinusOne", .code = "40", .stack = "FF FF"},
    OpcodeCase{.name = "PushsSixtyTwo", .code = "7F", .stack = "3E 00"},
    OpcodeCase{.name = "PushbSignExtends", .code = "24 FB", .stack = "FB FF"},
    OpcodeCase{.name = "PushwLowByteFirst", .code = "0B 34 12", .stack = "34 12"}), CaseName);

INSTANTIATE_TEST_SUITE_P(IntegerArithmetic, Opcodes, testing::Values(
    OpcodeCase{.name = "AddWraps", .code = "0B FF 7F 42 0D", .stack = "00 80"},
    OpcodeCase{.name = "SubBelowZero", .code = "42 43 0E", .stack = "FF FF"},
    // 300 x 300 = 90000 = 15F90h
    OpcodeCase{.name = "MulKeepsLow16Bits", .code = "0B 2C 01 0B 2C 01 0F", .stack = "90 5F"},
    OpcodeCase{.name = "MulSigned", .code = "24 FD 48 0F", .stack = "EB FF"},
    OpcodeCase{.name = "DivTruncatesTowardZero", .code = "24 F9 43 10", .stack = "FD FF"},
    OpcodeCase{.name = "DivPositiveByNegative", .code = "48 24 FE 10", .stack = "FD FF"},
    OpcodeCase{.name = "DivMinimumByMinusOne", .code = "0B 00 80 40 10", .stack = "00 80"},
    OpcodeCase{.name = "DivByZero", .code = "42 41 10", .error = RUN_DIVISION_BY_ZERO, .offset = 2, .steps = 3},
    OpcodeCase{.name = "NegOfMinimum", .code = "0B 00 80 11", .stack = "00 80"},
    OpcodeCase{.name = "NegOfFive", .code = "46 11", .stack = "FB FF"}), CaseName);

INSTANTIATE_TEST_SUITE_P(RelationsAndBits, Opcodes, testing::Values(
    OpcodeCase{.name = "EqTrue", .code = "43 43 12", .stack = "FF FF"},
    OpcodeCase{.name = "NeFalse", .code = "43 43 13", .stack = "00 00"},
    OpcodeCase{.name = "GeIsSigned", .code = "40 42 14", .stack = "00 00"},
    OpcodeCase{.name = "GtTrue", .code = "43 42 15", .stack = "FF FF"},
    OpcodeCase{.name = "LeMinimumMaximum", .code = "0B 00 80 0B FF 7F 16", .stack = "FF FF"},
    OpcodeCase{.name = "LtIsSigned", .code = "42 40 17", .stack = "00 00"},
    OpcodeCase{.name = "Or", .code = "0B 0F 0F 24 70 1A", .stack = "7F 0F"},
    OpcodeCase{.name = "And", .code = "0B 0F 0F 0B F0 FF 1B", .stack = "00 0F"},
    OpcodeCase{.name = "Xor", .code = "0B 0F 0F 40 1D", .stack = "F0 F0"},
    OpcodeCase{.name = "Not", .code = "41 1C", .stack = "FF FF"},
    OpcodeCase{.name = "ShlByFour", .code = "42 45 3E", .stack = "10 00"},
    OpcodeCase{.name = "ShlBySixteenGivesZero", .code = "42 24 10 3E", .stack = "00 00"},
    OpcodeCase{.name = "ShlCountIsItsLowByte", .code = "42 0B 01 01 3E", .stack = "02 00"},
    OpcodeCase{.name = "ShrFillsWithZeros", .code = "0B 00 80 24 0F 3F", .stack = "01 00"},
    OpcodeCase{.name = "ShrBySixteenGivesZero", .code = "40 24 10 3F", .stack = "00 00"}), CaseName);

INSTANTIATE_TEST_SUITE_P(Stack, Opcodes, testing::Values(
    OpcodeCase{.name = "DropOneWord", .code = "42 43 28", .stack = "01 00"},
    OpcodeCase{.name = "DropOnEmpty", .code = "28", .error = RUN_STACK_UNDERFLOW, .offset = 0, .steps = 1},
    OpcodeCase{.name = "OperatorWithOneOperand", .code = "42 0D", .error = RUN_STACK_UNDERFLOW, .offset = 1},
    // PUSHS 1; JMPB to it: the 4097th push passes 8192 bytes.
    OpcodeCase{.name = "PushBeyondCapacity", .code = "42 23 01", .error = RUN_STACK_OVERFLOW, .offset = 0,
               .steps = 8193},
    // A real followed by an integer takes 7 bytes, unaligned.
    OpcodeCase{.name = "RealThenIntegerIsSevenBytes", .code = "2C 80 40 00 00 00 42",
               .stack = "80 40 00 00 00 01 00"}), CaseName);

INSTANTIATE_TEST_SUITE_P(Variables, Opcodes, testing::Values(
    OpcodeCase{.name = "StosLodsOddOffset", .code = "09 09 46 3C 05 85", .stack = "05 00",
               .memory = {{0x8005, "05 00"}}},
    OpcodeCase{.name = "EvenShortOffsetInMainIsTheGlobalFrame", .code = "09 09 46 3C 06 86", .stack = "05 00",
               .memory = {{0x8006, "05 00"}}},
    OpcodeCase{.name = "StoLodLevelZero", .code = "09 09 46 03 00 07 01 00 07", .stack = "05 00",
               .memory = {{0x8007, "05 00"}}},
    OpcodeCase{.name = "AddrOfVariable", .code = "21 00 07", .stack = "07 80"},
    OpcodeCase{.name = "OddLevel", .code = "01 01 05", .error = RUN_BAD_LEVEL, .offset = 0},
    OpcodeCase{.name = "LevelSixteen", .code = "01 10 05", .error = RUN_BAD_LEVEL, .offset = 0},
    OpcodeCase{.name = "UnsetDisplayEntry", .code = "01 02 00", .error = RUN_BAD_LEVEL, .offset = 0},
    // P := 010A, the text 41 C2 at offset 000A; P(1) is C2, not sign-extended.
    OpcodeCase{.name = "LdxbZeroExtends", .code = "0B 0A 01 3C 05 42 02 00 05 00 41 C2", .stack = "C2 00"},
    OpcodeCase{.name = "LdxbsShortForm", .code = "0B 09 01 3C 05 42 22 05 00 41 C2", .stack = "C2 00"},
    // P := 8010; P(2) := 1234h stores the low byte only.
    OpcodeCase{.name = "StxbStoresTheLowByte", .code = "0B 10 80 3C 05 43 0B 34 12 04 00 05", .stack = "",
               .memory = {{0x8012, "34 00"}}},
    OpcodeCase{.name = "StxbsShortForm", .code = "0B 10 80 3C 05 43 0B 34 12 3D 05", .stack = "",
               .memory = {{0x8012, "34 00"}}},
    OpcodeCase{.name = "StiStoresAWord", .code = "0B 06 80 0B 34 12 1F", .stack = "", .memory = {{0x8006, "34 12"}}},
    // The table 11 22 33 44 at offset 6: element 1 is 4433h.
    OpcodeCase{.name = "IdxReadsAnElement", .code = "0B 06 01 42 20 00 11 22 33 44", .stack = "33 44"},
    OpcodeCase{.name = "IdxaAddsTwiceTheIndex", .code = "0B 00 80 44 1E", .stack = "06 80"},
    OpcodeCase{.name = "IdxThroughAPointerNeverSet", .code = "41 42 20", .error = RUN_ADDRESS_OUT_OF_RANGE,
               .offset = 2},
    // The image is 6 bytes (with the loader's zero): a word at its last byte reaches past it.
    OpcodeCase{.name = "WordAcrossTheImageEnd", .code = "0B 05 01 41 20", .error = RUN_ADDRESS_OUT_OF_RANGE,
               .offset = 4},
    OpcodeCase{.name = "WordAcrossTheDataEnd", .code = "0B 0F 80 41 20", .error = RUN_ADDRESS_OUT_OF_RANGE,
               .offset = 4, .layout = kSmallData},
    OpcodeCase{.name = "WritesIntoTheCodeImage", .code = "0B 08 01 24 63 1F 00 00 00 00", .stack = "",
               .memory = {{0x0108, "63 00"}}},
    // STI writes 0000 over the two ADDs at 000A: the EXIT fetched there ends the run.
    OpcodeCase{.name = "InstructionsComeFromMemory", .code = "0B 0A 01 41 1F 43 43 43 43 43 0D 0D",
               .stack = "02 00 02 00 02 00 02 00 02 00"}), CaseName);

INSTANTIATE_TEST_SUITE_P(Jumps, Opcodes, testing::Values(
    OpcodeCase{.name = "JmpForward", .code = "07 04 01 40", .stack = ""},
    // JMP to the JMPB at 0005, which goes back 2 to the EXIT at 0003.
    OpcodeCase{.name = "JmpbFromItsOwnAddress", .code = "07 04 01 00 40 23 02", .stack = "FF FF"},
    OpcodeCase{.name = "JpfJumpsOnZero", .code = "41 08 05 01 40", .stack = ""},
    OpcodeCase{.name = "JpfFallsThroughOnNonZero", .code = "0B 00 80 08 07 01 40", .stack = "FF FF"},
    OpcodeCase{.name = "CaseEqualGoesOn", .code = "43 43 25 07 01 40", .stack = "02 00 FF FF"},
    OpcodeCase{.name = "CaseDifferentJumpsKeepingTheSelector", .code = "43 44 25 06 01 40", .stack = "02 00"},
    OpcodeCase{.name = "ForTestContinuesKeepingTheLimit", .code = "46 43 18 08 01", .stack = "05 00"},
    OpcodeCase{.name = "ForTestLeavesWithoutTheLimit", .code = "42 43 18 06 01 40", .stack = ""},
    OpcodeCase{.name = "ForTestComparesSigned", .code = "40 42 18 06 01 40", .stack = ""},
    OpcodeCase{.name = "ForNextStepsStoresAndPushes", .code = "09 09 45 3C 05 19 00 05 0A 01", .stack = "05 00",
               .memory = {{0x8005, "05 00"}}},
    // JSR 0105 pushes 0103; RTS at 0105 returns to the EXIT at 0103.
    OpcodeCase{.name = "JsrAndRts", .code = "26 05 01 00 00 27", .stack = "", .steps = 3},
    OpcodeCase{.name = "JsrOverTextLeavesItsAddress", .code = "26 05 01 48 C9", .stack = "03 01"},
    OpcodeCase{.name = "RtsOutOfTheImage", .code = "40 27", .error = RUN_OUTSIDE_PROGRAM, .offset = 0xFEFF,
               .steps = 2},
    // The image is 41 0B 00: PUSHW at 0001 needs bytes up to 0003.
    OpcodeCase{.name = "OperandPastTheImage", .code = "41 0B", .error = RUN_OUTSIDE_PROGRAM, .offset = 1,
               .steps = 2},
    OpcodeCase{.name = "StepLimit", .code = "23 00", .error = RUN_STEP_LIMIT, .offset = 0, .steps = 5,
               .stepLimit = 5},
    // The limit is checked before the operands: PUSHW at 0001 stops at the limit, untaken.
    OpcodeCase{.name = "StepLimitBeforeTheOperandsPastTheImage", .code = "41 0B", .error = RUN_STEP_LIMIT,
               .offset = 1, .steps = 1, .stepLimit = 1},
    // PC outside the image is checked before the limit: the JMP goes past the loader's
    // EXIT at 0003, and the fetch at 0004 fails without taking a step.
    OpcodeCase{.name = "PcPastTheImageBeforeTheStepLimit", .code = "07 04 01", .error = RUN_OUTSIDE_PROGRAM,
               .offset = 4, .steps = 1, .stepLimit = 1},
    OpcodeCase{.name = "JumpBelowTheImage", .code = "07 FF 00", .error = RUN_OUTSIDE_PROGRAM, .offset = 0xFFFF,
               .steps = 1},
    // The image fills FFF8h to FFFFh; STI turns its last two bytes into PUSHS -1, which
    // runs at FFFFh, and the PC after it wraps to 0000, outside the image at offset 8.
    OpcodeCase{.name = "RunningOffTheTopOfTheAddressSpace", .code = "0B FE FF 0B 40 40 1F",
               .error = RUN_OUTSIDE_PROGRAM, .offset = 8, .steps = 4,
               .layout = {.base = 0xFFF8, .data = 0x8000, .dataSize = 0x10}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(Calls, Opcodes, testing::Values(
    // P(1, 2) with P at 0009: ENTER 6; G+5 := addr of its frame; G+7 := B; then it pushes
    // C (zero) and A, which RET discards.
    OpcodeCase{.name = "CallMakesTheFrameFromTheArguments",
               .code = "09 09 42 43 05 24 09 01 00 09 06 21 02 00 3C 05 82 3C 07 84 80 06", .stack = "",
               .memory = {{0x8005, "09 80 02 00"}, {0x8009, "01 00 02 00 00 00"}}},
    OpcodeCase{.name = "CallToLevelZero", .code = "42 05 02 00 01", .error = RUN_BAD_LEVEL, .offset = 1},
    OpcodeCase{.name = "CallWithoutItsArguments", .code = "05 22 00 01", .error = RUN_STACK_UNDERFLOW, .offset = 0},
    OpcodeCase{.name = "CallDepth", .code = "05 20 00 01", .error = RUN_CALL_DEPTH, .offset = 0, .steps = 2049},
    OpcodeCase{.name = "CallBeyondTheDataRegion", .code = "09 0F 42 05 22 07 01", .error = RUN_FRAME_OVERFLOW,
               .offset = 3, .layout = kSmallData},
    OpcodeCase{.name = "EnterBeyondTheDataRegion", .code = "09 11", .error = RUN_FRAME_OVERFLOW, .offset = 0,
               .layout = kSmallData},
    // P is called twice; its local is 99 when it returns, but the second call finds 0.
    OpcodeCase{.name = "EnterZeroesAReusedFrame",
               .code = "09 07 05 20 0D 01 05 20 0D 01 00 00 00 09 02 80 3C 05 24 63 3C 00 06", .stack = "",
               .memory = {{0x8005, "00 00 63 00"}}},
    // Twenty words, ARGS 40, CALL 20h: the last argument is the frame's word 38.
    OpcodeCase{.name = "ArgsGivesTheArgumentBytes",
               .code = "09 07 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 0A 28 05 20 1D 01 00 "
                       "09 28 A6 3C 05 06",
               .stack = "", .memory = {{0x8005, "14 00"}}},
    // A real and an integer fill the frame as 5 and 2 bytes.
    OpcodeCase{.name = "RealAndIntegerArguments",
               .code = "09 07 2C 80 40 00 00 00 45 05 27 0E 01 00 09 07 01 02 05 3C 05 06", .stack = "",
               .memory = {{0x8005, "04 00 80 40 00 00 00 04 00"}}},
    OpcodeCase{.name = "RetDiscardsWhatTheBodyLeft", .code = "09 07 42 05 20 08 01 00 43 44 06", .stack = "01 00"},
    OpcodeCase{.name = "PopBelowTheCallersStack", .code = "09 07 42 05 20 08 01 00 28 06",
               .error = RUN_STACK_UNDERFLOW, .offset = 8},
    OpcodeCase{.name = "UnboundIntr", .code = "42 0C 08", .error = RUN_UNBOUND_INTR, .offset = 1},
    OpcodeCase{.name = "UnboundCallx", .code = "29 00 10", .error = RUN_UNBOUND_CALLX, .offset = 0}), CaseName);

INSTANTIATE_TEST_SUITE_P(Reals, Opcodes, testing::Values(
    OpcodeCase{.name = "StorAndLodr", .code = "2C 80 40 00 00 00 2B 00 05 2A 00 05", .stack = "80 40 00 00 00",
               .memory = {{0x8005, "80 40 00 00 00"}}},
    OpcodeCase{.name = "PushrKeepsThePattern", .code = "2C 05 00 00 00 00", .stack = "05 00 00 00 00"},
    OpcodeCase{.name = "FaddOnePlusOne", .code = "2C 80 40 00 00 00 2C 80 40 00 00 00 2D", .stack = "81 40 00 00 00"},
    OpcodeCase{.name = "FsubOneMinusTwo", .code = "2C 80 40 00 00 00 2C 81 40 00 00 00 2E", .stack = "7F 80 00 00 00"},
    OpcodeCase{.name = "FmulThreeByHalf", .code = "2C 81 60 00 00 00 2C 7F 40 00 00 00 2F", .stack = "80 60 00 00 00"},
    OpcodeCase{.name = "FdivOneByThree", .code = "2C 80 40 00 00 00 2C 81 60 00 00 00 30", .stack = "7E 55 55 55 55"},
    OpcodeCase{.name = "FdivByZero", .code = "2C 80 40 00 00 00 2C 80 00 00 00 00 30",
               .error = RUN_DIVISION_BY_ZERO, .offset = 0x0C},
    OpcodeCase{.name = "FdivByAnyZeroPattern", .code = "2C 80 40 00 00 00 2C 05 00 00 00 00 30",
               .error = RUN_DIVISION_BY_ZERO, .offset = 0x0C},
    OpcodeCase{.name = "FmulOverflow", .code = "2C FF 7F FF FF FF 2C 81 40 00 00 00 2F", .error = RUN_REAL_OVERFLOW,
               .offset = 0x0C},
    OpcodeCase{.name = "FmulUnderflowGivesZero", .code = "2C 00 40 00 00 00 2C 7F 40 00 00 00 2F",
               .stack = "80 00 00 00 00"},
    OpcodeCase{.name = "FnegOne", .code = "2C 80 40 00 00 00 31", .stack = "7F 80 00 00 00"},
    OpcodeCase{.name = "FnegZero", .code = "2C 80 00 00 00 00 31", .stack = "80 00 00 00 00"},
    OpcodeCase{.name = "FnegNormalises", .code = "2C 81 20 00 00 00 31", .stack = "7F 80 00 00 00"},
    // 81 20 00 00 00 is 1.0 too, not normalised: relations compare values.
    OpcodeCase{.name = "FeqComparesValues", .code = "2C 80 40 00 00 00 2C 81 20 00 00 00 32", .stack = "FF FF"},
    OpcodeCase{.name = "FneFalse", .code = "2C 80 40 00 00 00 2C 81 20 00 00 00 33", .stack = "00 00"},
    OpcodeCase{.name = "FgeTrue", .code = "2C 81 40 00 00 00 2C 80 40 00 00 00 34", .stack = "FF FF"},
    OpcodeCase{.name = "FgtFalse", .code = "2C 80 40 00 00 00 2C 81 40 00 00 00 35", .stack = "00 00"},
    OpcodeCase{.name = "FleMinusOneOne", .code = "2C 7F 80 00 00 00 2C 80 40 00 00 00 36", .stack = "FF FF"},
    OpcodeCase{.name = "FltMinusOneOne", .code = "2C 7F 80 00 00 00 2C 80 40 00 00 00 37", .stack = "FF FF"},
    OpcodeCase{.name = "FidxaAddsFiveTimesTheIndex", .code = "0B 00 80 43 38", .stack = "0A 80"},
    // Real elements at offset 6: the word in element 1 is 1234h.
    OpcodeCase{.name = "FidxpReadsASubArrayAddress", .code = "0B 06 01 42 39 00 11 11 00 00 00 34 12 00 00 00",
               .stack = "34 12"},
    // r holds 0109 in its first two bytes; element 1 is 2.0.
    OpcodeCase{.name = "FidxThroughARealHoldingTheAddress",
               .code = "2C 09 01 00 00 00 42 3A 00 00 00 00 00 00 81 40 00 00 00", .stack = "81 40 00 00 00"},
    OpcodeCase{.name = "FstiStoresFiveBytes", .code = "0B 05 80 2C 81 40 00 00 00 3B", .stack = "",
               .memory = {{0x8005, "81 40 00 00 00"}}},
    OpcodeCase{.name = "FstiUnderflow", .code = "2C 81 40 00 00 00 3B", .error = RUN_STACK_UNDERFLOW,
               .offset = 6}), CaseName);

// The loop's handlers step over the sizes that the instruction table gives.
TEST(Handlers, StepOverTheTableSizes) {
  for (int op = 0; op < 256; ++op)
    EXPECT_EQ(int{MachineInstructionSize(static_cast<uint8_t>(op))},
              int{OpcodeDescription(static_cast<uint8_t>(op)).size})
        << OpcodeDescription(static_cast<uint8_t>(op)).mnemonic;
}

// A debugger's run stops before a marked address or at a step count, never before the
// instruction it starts at, and leaves PC at the instruction not yet run.
TEST(Stops, BeforeAMarkAndAtAStepCount) {
  ResetServices(stdin, stdout, nullptr);
  std::vector<uint8_t> stops(ADDRESS_SPACE, 0);
  stops[0x0101] = 1;
  LoadCode("40 40 40", {}, NO_STEP_LIMIT);
  RunOutcome first = RunMachineUntil(stops.data(), NO_STEP_LIMIT);
  EXPECT_EQ(first.end, RunEnd::STOP);
  EXPECT_EQ(first.offset, 1);
  EXPECT_EQ(Machine.pc, 0x0101);
  EXPECT_EQ(Machine.steps, 1u);
  RunOutcome second = RunMachineUntil(stops.data(), 3);
  EXPECT_EQ(second.end, RunEnd::STOP);
  EXPECT_EQ(second.offset, 3);
  EXPECT_EQ(Machine.steps, 3u);
  EXPECT_EQ(StackText(), "FF FF FF FF FF FF");
  EXPECT_EQ(RunMachineUntil(stops.data(), NO_STEP_LIMIT).end, RunEnd::EXIT);
  EXPECT_EQ(Machine.steps, 4u);
}

// Without marks and a step count the debugger's run is the plain run: the same end,
// error, place, steps, stack and global frame.
TEST(Stops, NoneMakesThePlainRun) {
  ResetServices(stdin, stdout, nullptr);
  std::vector<uint8_t> stops(ADDRESS_SPACE, 0);
  for (const char* code : {"09 09 41 3C 05 85 42 0D 3C 05 85 0B 30 00 17 08 14 01 23 0A",
                           "09 09 42 43 05 24 09 01 00 09 06 21 02 00 3C 05 82 3C 07 84 80 06",
                           "2C 81 40 00 00 00 2C 80 40 00 00 00 30 2C 00 00 00 00 00 30", "40 27"}) {
    RunOutcome plain = RunCode(code);
    std::string stack = StackText(), frame = MemoryText(0x8000, 16);
    uint64_t steps = Machine.steps;
    LoadCode(code);
    RunOutcome debugged = RunMachineUntil(stops.data(), NO_STEP_LIMIT);
    EXPECT_EQ(debugged.end, plain.end) << code;
    EXPECT_EQ(debugged.error, plain.error) << code;
    EXPECT_EQ(debugged.offset, plain.offset) << code;
    EXPECT_EQ(Machine.steps, steps) << code;
    EXPECT_EQ(StackText(), stack) << code;
    EXPECT_EQ(MemoryText(0x8000, 16), frame) << code;
  }
}

// A mark outside the image stops the run there before the fetch could fail.
TEST(Stops, BeforeAMarkOutsideTheImage) {
  ResetServices(stdin, stdout, nullptr);
  std::vector<uint8_t> stops(ADDRESS_SPACE, 0);
  stops[0x00FF] = 1;
  LoadCode("07 FF 00", {}, NO_STEP_LIMIT);
  RunOutcome outcome = RunMachineUntil(stops.data(), NO_STEP_LIMIT);
  EXPECT_EQ(outcome.end, RunEnd::STOP);
  EXPECT_EQ(outcome.offset, 0xFFFF);
  EXPECT_EQ(Machine.pc, 0x00FF);
  stops[0x00FF] = 0;
  LoadCode("07 FF 00", {}, NO_STEP_LIMIT);
  EXPECT_EQ(RunMachineUntil(stops.data(), NO_STEP_LIMIT).error, RUN_OUTSIDE_PROGRAM);
}

// Each run starts from zero memory, whatever an earlier run in the process wrote: the
// first stores 5 at 8005h, the second, its data region moved to 8004h, finds 0 there.
TEST(Ends, EveryRunStartsFromZeroMemory) {
  ResetServices(stdin, stdout, nullptr);
  ASSERT_EQ(RunCode("09 09 46 3C 05").end, RunEnd::EXIT);
  ASSERT_EQ(MemoryText(0x8005, 2), "05 00");
  ASSERT_EQ(RunCode("81", {.base = 0x100, .data = 0x8004, .dataSize = 0x10}).end, RunEnd::EXIT);
  EXPECT_EQ(StackText(), "00 00");
}

// EXIT inside a procedure ends the run; RET with no caller ends it too.
TEST(Ends, ExitAndRet) {
  ResetServices(stdin, stdout, nullptr);
  EXPECT_EQ(RunCode("09 07 05 20 07 01 40 00").end, RunEnd::EXIT);
  EXPECT_EQ(Machine.callCount, 1u);
  EXPECT_EQ(RunCode("09 07 06").end, RunEnd::RET);
}

// After RET the caller's frame, frame top and display are as before the call.
TEST(Ends, RetRestoresTheCallersState) {
  ResetServices(stdin, stdout, nullptr);
  RunOutcome outcome = RunCode("09 09 42 43 05 24 09 01 00 09 06 21 02 00 3C 05 82 3C 07 84 80 06");
  ASSERT_EQ(outcome.end, RunEnd::EXIT);
  EXPECT_EQ(Machine.fp, 0x8000u);
  EXPECT_EQ(Machine.ft, 0x8009u);
  EXPECT_EQ(Machine.display[1], UNSET);
  EXPECT_EQ(Machine.callCount, 0u);
}

// An unbound routine names its number or address; with --unbound nop its argument stays.
TEST(Ends, UnboundRoutines) {
  ResetServices(stdin, stdout, nullptr);
  EXPECT_EQ(RunCode("42 0C C8").routine, 200);
  EXPECT_EQ(RunCode("29 00 10").routine, 0x1000);
  Services.unboundNop = true;
  EXPECT_EQ(RunCode("42 0C 08 29 00 10").end, RunEnd::EXIT);
  EXPECT_EQ(StackText(), "01 00");
}

}  // namespace
