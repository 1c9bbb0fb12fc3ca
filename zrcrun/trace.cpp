// Decoding an instruction for the trace: levels and offsets in decimal, targets as code
// offsets in hexadecimal, constants in decimal, reals as their value, and a relocated
// operand (a table or string address) as the code offset it names, after "*".
#include "zrcrun/trace.h"

#include <cinttypes>
#include <vector>

#include "zrc/opcodes.h"
#include "zrc/real_format.h"
#include "zrcrun/machine.h"

namespace {

// WriteTraceLine flushes the block while it still has less than LONGEST_LINE bytes free, so a line
// is formatted in place and is never split between two writes.
constexpr size_t TRACE_BLOCK = 1 << 16;
constexpr size_t LONGEST_LINE = 128;

// The one trace buffer that WriteTraceLine and FlushTrace share. The bytes before used are
// finished lines for out; statementAt is empty while info is null.
struct TraceState {
  FILE* out = nullptr;
  char block[TRACE_BLOCK];
  size_t used = 0;
  const DebugInfo* info = nullptr;
  std::vector<uint32_t> statementAt;  // by code offset: 1 + the line entry starting there, or 0
};
TraceState Trace;

// The subtraction wraps within 16 bits: with base 0100, target 0150 gives 0050 and target 0000
// gives FF00.
unsigned Offset(uint32_t target) { return (target - Machine.base) & 0xFFFF; }

// Takes the address where an operand is stored, not the operand's value. The length test must come
// first, as it guards the index.
bool Relocated(uint32_t a) {
  uint32_t offset = Offset(a);
  return offset < Machine.length && Machine.relocated[offset] != 0;
}

}  // namespace

// Each case returns once it has written the text, cut to size if need be. A new operand kind needs
// its own case, or text stays unwritten.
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
      // The cast restores the sign: a word of FFFF shows as -1.
      std::snprintf(text, size, "%s %d", name, static_cast<int16_t>(in.word));
      return;
    case OPERANDS_EXTERNAL: std::snprintf(text, size, "%s %04X", name, in.word); return;
    case OPERANDS_WORD: case OPERANDS_REAL:
      // Relocation is tested before the kind, because a relocated operand holds an address and
      // would be misleading as a number or a real.
      if (Relocated(at + in.wordAt)) std::snprintf(text, size, "%s *%04X", name, Offset(in.word));
      else if (in.operands == OPERANDS_WORD)
        std::snprintf(text, size, "%s %d", name, static_cast<int16_t>(in.word));
      else std::snprintf(text, size, "%s %.9G", name, DecodeReal(Machine.memory + at + in.wordAt));
      return;
    case OPERANDS_NONE: std::snprintf(text, size, "%s", name); return;
  }
}

void WriteTraceLine(FILE* out, uint32_t at) {
  // Lines gathered for the previous stream must go there before out is replaced.
  if (Trace.out != out) FlushTrace();
  Trace.out = out;
  if (Trace.used + LONGEST_LINE > TRACE_BLOCK) FlushTrace();
  char instruction[48];
  DescribeInstruction(at, instruction, sizeof instruction);
  char* line = Trace.block + Trace.used;
  // At its longest this part takes 87 characters (a 20-digit step, 47 of instruction, a 10-digit
  // depth) and the top word 5 more, so n stays within LONGEST_LINE.
  int n = std::snprintf(line, LONGEST_LINE, "%8" PRIu64 " %04X  %-22s [%u]", Machine.steps, Offset(at),
                        instruction, Machine.depth);
  // Depth counts bytes and the low byte lies deeper: 34 below 12 shows as 1234.
  if (Machine.depth >= 2)
    n += std::snprintf(line + n, LONGEST_LINE - static_cast<size_t>(n), " %04X",
                       Machine.stack[Machine.depth - 2] | Machine.stack[Machine.depth - 1] << 8);
  // The null test must come first, since statementAt has no elements without debug information.
  if (Trace.info != nullptr && Trace.statementAt[Offset(at)] != 0) {
    const DebugLine& l = Trace.info->lines[Trace.statementAt[Offset(at)] - 1];
    const std::string& file = Trace.info->files[l.file];
    size_t room = LONGEST_LINE - static_cast<size_t>(n) - 1;  // the line feed stays
    int added = std::snprintf(line + n, room, "  %s:%u:%u", file.c_str(), l.line, l.column);
    // snprintf returns the full length even when it cuts the text. With n at 40, room is 87; a
    // place of 100 characters adds 86, and the line feed lands at 126.
    n += std::min(added, static_cast<int>(room) - 1);
  }
  // Replaces the terminating zero; the block is written by length, not as a string.
  line[n++] = '\n';
  Trace.used += static_cast<size_t>(n);
}

void SetTraceSourcePlaces(const DebugInfo* info) {
  Trace.info = info;
  Trace.statementAt.assign(info != nullptr ? ADDRESS_SPACE : 0, 0);
  if (info == nullptr) return;
  // Storing i + 1 keeps 0 free for "no statement". Where entries share an address, the last one
  // wins.
  for (size_t i = 0; i < info->lines.size(); ++i) Trace.statementAt[info->lines[i].address] = static_cast<uint32_t>(i + 1);
}

std::string RuntimeErrorText(const RunOutcome& outcome, const DebugInfo* info) {
  char text[160];
  int n = std::snprintf(text, sizeof text, "zrcrun: runtime error %u: %s", outcome.error, RunErrorName(outcome.error));
  if (outcome.error == RUN_UNBOUND_INTR) n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " %u", outcome.routine);
  if (outcome.error == RUN_UNBOUND_CALLX) n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " %04X", outcome.routine);
  std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " at %04X", outcome.offset);
  std::string report = text;
  std::string place = info != nullptr ? SourcePlaceText(*info, outcome.offset, true) : "";
  if (!place.empty()) report += " (" + place + ")";
  return report;
}

// Does nothing when the block is empty, so it may be called at any time, even when no trace was
// asked for.
void FlushTrace() {
  if (Trace.used > 0 && Trace.out != nullptr) {
    std::fwrite(Trace.block, 1, Trace.used, Trace.out);
    std::fflush(Trace.out);
  }
  Trace.used = 0;
}
