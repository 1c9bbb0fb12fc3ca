// The runner's interpreter loop on hand-made images: an integer loop, a loop of calls
// with frames, and real arithmetic. Each reports instructions executed per second; the
// loop is expected to run at least 50 million of them per second on a Release build.
// The integer loop runs a second time as the debug adapter runs a program without
// breakpoints: through RunMachineUntil with an empty map of stops, in slices of 200,000
// instructions; it is to keep at least half the speed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "zrcrun/machine.h"
#include "zrcrun/services.h"

namespace {

constexpr uint32_t BASE = 0x0100;
ZrcImage Image;

// The code bytes at offset 0; the words listed are relocated code addresses (offsets).
void MakeImage(std::initializer_list<uint8_t> code, std::initializer_list<uint32_t> relocatedAt) {
  std::memset(&Image, 0, sizeof Image);
  uint32_t n = 0;
  for (uint8_t b : code) Image.bytes[n++] = b;
  for (uint32_t at : relocatedAt) {
    uint32_t word = Image.bytes[at] + BASE;  // the offsets here are all below 0100h
    Image.bytes[at] = static_cast<uint8_t>(word);
    Image.bytes[at + 1] = static_cast<uint8_t>(word >> 8);
    Image.relocated[at] = Image.relocated[at + 1] = 1;
  }
  Image.length = n + 1;
}

constexpr uint64_t ADAPTER_SLICE = 200'000;

RunOutcome RunInSlices() {
  static const std::vector<uint8_t> noStops(ADDRESS_SPACE, 0);
  RunOutcome outcome;
  do outcome = RunMachineUntil(noStops.data(), Machine.steps + ADAPTER_SLICE);
  while (outcome.end == RunEnd::STOP);
  return outcome;
}

void Run(benchmark::State& state, bool underAdapter = false) {
  ResetServices(stdin, stdout, nullptr);
  uint64_t steps = 0;
  for (auto _ : state) {
    ResetMachine(Image, MachineLayout{}, NO_STEP_LIMIT);
    RunOutcome outcome = underAdapter ? RunInSlices() : RunMachine(nullptr);
    if (outcome.end == RunEnd::ERROR) state.SkipWithError("runtime error");
    steps += Machine.steps;
  }
  state.counters["instructions"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

// int I, S; I:= 0; while I < 30000 do [ I:= I + 1; S:= S + I ]: 12 instructions a round.
void MakeIntegerLoop() {
  MakeImage({0x09, 0x09,              // 00 ENTER 9
             0x41, 0x3C, 0x05,        // 02 I:= 0
             0x85, 0x42, 0x0D, 0x3C, 0x05,  // 05 I:= I + 1
             0x87, 0x85, 0x0D, 0x3C, 0x07,  // 0A S:= S + I
             0x85, 0x0B, 0x30, 0x75, 0x17,  // 0F I < 30000
             0x08, 0x19, 0x00,        // 14 JPF 19
             0x23, 0x12,              // 17 JMPB to 05
             0x06},                   // 19 RET
            {0x15});
}

void IntegerLoop(benchmark::State& state) {
  MakeIntegerLoop();
  Run(state);
}

void IntegerLoopUnderAdapter(benchmark::State& state) {
  MakeIntegerLoop();
  Run(state, true);
}

// for I:= 1, 20000 do P(I), P storing its argument in a global through a frame.
void CallLoop(benchmark::State& state) {
  MakeImage({0x07, 0x0A, 0x00,        // 00 JMP 0A
             0x09, 0x02, 0x80, 0x3C, 0x07, 0x06,  // 03 P: ENTER 2; G:= A; RET
             0x00,                    // 09 (not reached)
             0x09, 0x09,              // 0A ENTER 9
             0x42, 0x3C, 0x05,        // 0C I:= 1
             0x0B, 0x20, 0x4E,        // 0F the limit 20000
             0x85,                    // 12 LODS 5
             0x18, 0x21, 0x00,        // 13 FORTEST 21
             0x85, 0x05, 0x22, 0x03, 0x00,  // 16 P(I): CALL 2,2 03
             0x19, 0x00, 0x05, 0x13, 0x00,  // 1B FORNEXT 0,5 13
             0x06},                   // 20 (after FORNEXT: RET at 21)
            {0x01, 0x14, 0x19, 0x1E});
  Image.bytes[0x21] = 0x06;
  Image.length = 0x23;
  Run(state);
}

// real X; repeat X:= X + 0.5 * 2.0 until X >= 20000.0
void RealLoop(benchmark::State& state) {
  MakeImage({0x09, 0x0A,                                // 00 ENTER 10
             0x2A, 0x00, 0x05,                          // 02 LODR 0,5
             0x2C, 0x7F, 0x40, 0x00, 0x00, 0x00,        // 05 PUSHR 0.5
             0x2C, 0x81, 0x40, 0x00, 0x00, 0x00,        // 0B PUSHR 2.0
             0x2F, 0x2D,                                // 11 FMUL FADD
             0x2B, 0x00, 0x05,                          // 13 STOR 0,5
             0x2A, 0x00, 0x05,                          // 16 LODR 0,5
             0x2C, 0x8E, 0x4E, 0x20, 0x00, 0x00,        // 19 PUSHR 20000.0
             0x34,                                      // 1F FGE
             0x08, 0x02, 0x00,                          // 20 JPF 02
             0x06},                                     // 23 RET
            {0x21});
  Run(state);
}

}  // namespace

BENCHMARK(IntegerLoop);
BENCHMARK(IntegerLoopUnderAdapter);
BENCHMARK(CallLoop);
BENCHMARK(RealLoop);
