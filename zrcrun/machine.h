// The ZRC machine on the host: one 64 KB address space holding the code image and the
// data region, the byte-exact evaluation stack, the control stack of calls and the
// display, and the interpreter loop that runs a loaded image instruction by instruction.
#pragma once

#include <cstdint>
#include <cstdio>

#include "zrc/zrc_reader.h"

// Runtime errors, numbered as the runner reports them.
enum : uint8_t {
  RUN_OK = 0,
  RUN_STEP_LIMIT = 1,
  RUN_STACK_OVERFLOW = 2,
  RUN_CALL_DEPTH = 3,
  RUN_FRAME_OVERFLOW = 4,
  RUN_STACK_UNDERFLOW = 5,
  RUN_DIVISION_BY_ZERO = 6,
  RUN_REAL_OVERFLOW = 7,
  RUN_ADDRESS_OUT_OF_RANGE = 8,
  RUN_OUTSIDE_PROGRAM = 9,
  RUN_BAD_LEVEL = 10,
  RUN_UNBOUND_INTR = 11,
  RUN_UNBOUND_CALLX = 12,
  RUN_SERVICE_ERROR = 13,
};
// The error's name as the report writes it ("STEP LIMIT" ...).
const char* RunErrorName(uint8_t error);

constexpr uint32_t ADDRESS_SPACE = 0x10000;
constexpr uint32_t STACK_CAPACITY = 8192;  // bytes of the evaluation stack
constexpr uint32_t CALL_CAPACITY = 2048;   // records of the control stack
constexpr int DISPLAY_SIZE = 8;            // levels 0, 2, ... 14
constexpr int32_t UNSET = -1;              // a display entry no call has set
constexpr uint64_t NO_STEP_LIMIT = UINT64_MAX;

// Where the image and the data region lie; each is an option of the runner.
struct MachineLayout {
  uint32_t base = 0x0100;      // B: code offset 0
  uint32_t data = 0x8000;      // G: the global frame
  uint32_t dataSize = 0x8000;  // S: bytes of the data region
};

// One active CALL: everything its RET restores.
struct CallRecord {
  uint16_t returnAddress;
  uint8_t level;  // the callee's body level k
  int32_t savedDisplay;
  uint32_t savedFp;
  uint32_t savedFt;
  uint32_t savedEvalBase;
  uint32_t depth;  // depth of E after the arguments were taken
};

enum class RunEnd : uint8_t { EXIT, RET, ERROR, STOP };

struct RunOutcome {
  RunEnd end = RunEnd::EXIT;
  uint8_t error = RUN_OK;
  uint16_t offset = 0;   // code offset of the instruction that failed
  uint16_t routine = 0;  // the INTR number or CALLX address of errors 11 and 12
};

// The loop reads the opcode at PC before the instruction's handler checks that PC lies
// in the code image; the image may end at FFFFh, so one byte more can be read.
constexpr uint32_t FETCH_GUARD = 1;

struct MachineState {
  uint8_t memory[ADDRESS_SPACE + FETCH_GUARD];
  uint32_t base, length, data, dataSize;  // B, L, G, S
  uint16_t pc;
  uint32_t fp, ft;  // frame base and frame top; G + S fits only in 32 bits
  int32_t display[DISPLAY_SIZE];
  uint8_t stack[STACK_CAPACITY];
  uint32_t depth, evalBase;  // bytes on E, and the depth below which no pop may reach
  CallRecord calls[CALL_CAPACITY];
  uint32_t callCount;
  int32_t pendingArgs;  // set by ARGS for the next CALL, or UNSET
  uint64_t steps, stepLimit;
  uint32_t globalTop;  // the end of the global frame: the frame top of the main program
  const uint8_t* relocated;  // the image's relocation marks, for the trace
  // The code image and the data region of the last reset: only they can have been
  // written since, so the next reset clears only them (the rest of memory stays zero).
  uint32_t usedBase, usedLength, usedData, usedDataSize;
};
extern MachineState Machine;

// Why a layout cannot hold an image of the given length, or nullptr when it can.
const char* LayoutProblem(const MachineLayout& layout, uint32_t length);

// Sets the machine as at the start of a run: memory zero, the image at the base,
// registers at their start values. The layout must hold the image (LayoutProblem).
void ResetMachine(const ZrcImage& image, const MachineLayout& layout, uint64_t stepLimit);

// Runs from the current state to the program's end or its first error. With a trace
// stream, one line per instruction goes to it before the instruction runs.
RunOutcome RunMachine(FILE* trace);

// For a debugger: runs like RunMachine, but ends with RunEnd::STOP before an instruction
// whose address is marked (non-zero) in stops, or once the step count has reached
// stopStep; the first instruction always runs, so that a run goes on from a stop.
// stops holds ADDRESS_SPACE marks.
RunOutcome RunMachineUntil(const uint8_t* stops, uint64_t stopStep);

// The instruction size that the loop's handler of the opcode steps over (it agrees with
// the opcode table in zrc/).
uint8_t MachineInstructionSize(uint8_t op);

// The access rule: n bytes at a lie wholly in the code image or wholly in the data region.
inline bool MachineMapped(uint32_t a, uint32_t n) {
  const MachineState& m = Machine;
  return (a - m.base < m.length && a + n <= m.base + m.length) ||
         (a - m.data < m.dataSize && a + n <= m.data + m.dataSize);
}

// Evaluation stack access for the host services; each returns an error number or RUN_OK.
uint8_t PopBytes(uint8_t* to, uint32_t n);
uint8_t DropBytes(uint32_t n);
uint8_t PopWord(uint16_t& v);
uint8_t PushWord(uint16_t v);
// A byte of memory under the access rule.
uint8_t ReadMemoryByte(uint32_t a, uint8_t& b);
