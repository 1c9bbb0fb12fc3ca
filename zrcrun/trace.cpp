// Decoding an instruction for the trace: levels and offsets in decimal, targets as code
// offsets in hexadecimal, constants in decimal, reals as their value, and a relocated
// operand (a table or string address) as the code offset it names, after "*".
#include "zrcrun/trace.h"

#include <cinttypes>

#include "zrc/opcodes.h"
#include "zrc/real_format.h"
#include "zrcrun/machine.h"

namespace {

constexpr size_t TRACE_BLOCK = 1 << 16;
constexpr size_t LONGEST_LINE = 128;

struct TraceState {
  FILE* out = nullptr;
  char block[TRACE_BLOCK];
  size_t used = 0;
};
TraceState Trace;

unsigned Offset(uint32_t target) { return (target - Machine.base) & 0xFFFF; }

bool Relocated(uint32_t a) {
  uint32_t offset = Offset(a);
  return offset < Machine.length && Machine.relocated[offset] != 0;
}

}  // namespace

void DescribeInstruction(uint32_t at, char* text, size_t size) {
  Instruction in = DecodeInstruction(Machine.memory + at, at);
  const char* name = in.mnemonic;
  switch (in.operands) {
    case OPERANDS_VARIABLE: std::snprintf(text, size, "%s %u,%u", name, in.level, in.offset); return;
    case OPERANDS_CALL:
      std::snprintf(text, size, "%s %u,%u %04X", name, in.level, in.count, Offset(in.word));
      return;
    case OPERANDS_FOR_NEXT:
      std::snprintf(text, size, "%s %u,%u %04X", name, in.level, in.offset, Offset(in.word));
      return;
    case OPERANDS_ADDRESS: case OPERANDS_BACK:
      std::snprintf(text, size, "%s %04X", name, Offset(in.word));
      return;
    case OPERANDS_COUNT: std::snprintf(text, size, "%s %u", name, in.count); return;
    case OPERANDS_SHORT_OFFSET: std::snprintf(text, size, "%s %u", name, in.offset); return;
    case OPERANDS_OFFSET_IN_OP: std::snprintf(text, size, "%s %d", name, in.offset); return;
    case OPERANDS_SIGNED_BYTE: case OPERANDS_CONSTANT_IN_OP:
      std::snprintf(text, size, "%s %d", name, static_cast<int16_t>(in.word));
      return;
    case OPERANDS_EXTERNAL: std::snprintf(text, size, "%s %04X", name, in.word); return;
    case OPERANDS_WORD: case OPERANDS_REAL:
      if (Relocated(at + in.wordAt)) std::snprintf(text, size, "%s *%04X", name, Offset(in.word));
      else if (in.operands == OPERANDS_WORD)
        std::snprintf(text, size, "%s %d", name, static_cast<int16_t>(in.word));
      else std::snprintf(text, size, "%s %.9G", name, DecodeReal(Machine.memory + at + in.wordAt));
      return;
    case OPERANDS_NONE: std::snprintf(text, size, "%s", name); return;
  }
}

void WriteTraceLine(FILE* out, uint32_t at) {
  if (Trace.out != out) FlushTrace();
  Trace.out = out;
  if (Trace.used + LONGEST_LINE > TRACE_BLOCK) FlushTrace();
  char instruction[48];
  DescribeInstruction(at, instruction, sizeof instruction);
  char* line = Trace.block + Trace.used;
  int n = std::snprintf(line, LONGEST_LINE, "%8" PRIu64 " %04X  %-22s [%u]", Machine.steps, Offset(at),
                        instruction, Machine.depth);
  if (Machine.depth >= 2)
    n += std::snprintf(line + n, LONGEST_LINE - static_cast<size_t>(n), " %04X",
                       Machine.stack[Machine.depth - 2] | Machine.stack[Machine.depth - 1] << 8);
  line[n++] = '\n';
  Trace.used += static_cast<size_t>(n);
}

void FlushTrace() {
  if (Trace.used > 0 && Trace.out != nullptr) {
    std::fwrite(Trace.block, 1, Trace.used, Trace.out);
    std::fflush(Trace.out);
  }
  Trace.used = 0;
}
