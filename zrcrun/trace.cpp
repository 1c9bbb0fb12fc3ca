// Decoding an instruction for the trace: levels and offsets in decimal, targets as code
// offsets in hexadecimal, constants in decimal, reals as their value, and a relocated
// operand (a table or string address) as the code offset it names, after "*".
#include "zrcrun/trace.h"

#include <cinttypes>
#include <vector>

#include "zrc/opcodes.h"
#include "zrcrun/machine.h"
#include "zrcrun/zrc_reals.h"

namespace {

constexpr size_t TRACE_BLOCK = 1 << 16;
constexpr size_t LONGEST_LINE = 128;

struct TraceState {
  FILE* out = nullptr;
  char block[TRACE_BLOCK];
  size_t used = 0;
  const DebugInfo* info = nullptr;
  std::vector<uint32_t> statementAt;  // by code offset: 1 + the line entry starting there, or 0
};
TraceState Trace;

uint16_t WordAt(uint32_t a) { return static_cast<uint16_t>(Machine.memory[a] | Machine.memory[a + 1] << 8); }

unsigned Offset(uint32_t target) { return (target - Machine.base) & 0xFFFF; }

bool Relocated(uint32_t a) {
  uint32_t offset = Offset(a);
  return offset < Machine.length && Machine.relocated[offset] != 0;
}

}  // namespace

void DescribeInstruction(uint32_t at, char* text, size_t size) {
  uint8_t op = Machine.memory[at];
  const char* name = OpcodeDescription(op).mnemonic;
  uint32_t a = at + 1;  // the first operand byte
  const uint8_t* operand = Machine.memory + a;
  switch (op) {
    case LOD: case LDXB: case STO: case STXB: case ADDR: case LODR: case STOR:
      std::snprintf(text, size, "%s %u,%u", name, operand[0], operand[1]);
      return;
    case CALL:
      std::snprintf(text, size, "%s %u,%u %04X", name, (operand[0] >> 5) * 2u, operand[0] & 0x1Fu,
                    Offset(WordAt(a + 1)));
      return;
    case FORNEXT:
      std::snprintf(text, size, "%s %u,%u %04X", name, operand[0], operand[1], Offset(WordAt(a + 2)));
      return;
    case JMP: case JPF: case FORTEST: case CASE: case JSR:
      std::snprintf(text, size, "%s %04X", name, Offset(WordAt(a)));
      return;
    case JMPB: std::snprintf(text, size, "%s %04X", name, Offset(at - operand[0])); return;
    case ENTER: case ARGS: case INTR: case LDXBS: case STOS: case STXBS:
      std::snprintf(text, size, "%s %u", name, operand[0]);
      return;
    case PUSHB: std::snprintf(text, size, "%s %d", name, static_cast<int8_t>(operand[0])); return;
    case CALLX: std::snprintf(text, size, "%s %04X", name, WordAt(a)); return;
    case PUSHW: case PUSHR:
      if (Relocated(a)) std::snprintf(text, size, "%s *%04X", name, Offset(WordAt(a)));
      else if (op == PUSHW) std::snprintf(text, size, "%s %d", name, static_cast<int16_t>(WordAt(a)));
      else std::snprintf(text, size, "%s %.9G", name, DecodeReal(operand));
      return;
    default:
      if (op >= LODS) std::snprintf(text, size, "%s %d", name, op - LODS);
      else if (op >= PUSHS) std::snprintf(text, size, "%s %d", name, op - 0x41);
      else std::snprintf(text, size, "%s", name);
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
  if (Trace.info != nullptr && Trace.statementAt[Offset(at)] != 0) {
    const DebugLine& l = Trace.info->lines[Trace.statementAt[Offset(at)] - 1];
    const std::string& file = Trace.info->files[l.file];
    size_t room = LONGEST_LINE - static_cast<size_t>(n) - 1;  // the line feed stays
    int added = std::snprintf(line + n, room, "  %s:%u:%u", file.c_str(), l.line, l.column);
    n += std::min(added, static_cast<int>(room) - 1);
  }
  line[n++] = '\n';
  Trace.used += static_cast<size_t>(n);
}

void SetTraceSourcePlaces(const DebugInfo* info) {
  Trace.info = info;
  Trace.statementAt.assign(info != nullptr ? ADDRESS_SPACE : 0, 0);
  if (info == nullptr) return;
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

void FlushTrace() {
  if (Trace.used > 0 && Trace.out != nullptr) {
    std::fwrite(Trace.block, 1, Trace.used, Trace.out);
    std::fflush(Trace.out);
  }
  Trace.used = 0;
}
