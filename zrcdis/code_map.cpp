// Following the code: a work list of offsets, each decoded once with its size from the
// opcode table, its successors queued by the control flow of its opcode.
#include "zrcdis/code_map.h"

#include <cstring>

#include "zrc/opcodes.h"

namespace {

struct Tracer {
  CodeMap& map;
  const ZrcImage& image;
  uint32_t count = 0;  // entries in map.work
};

void Queue(Tracer& t, uint32_t offset) {
  if (offset >= t.image.length || t.map.queued[offset]) return;
  t.map.queued[offset] = 1;
  t.map.work[t.count++] = static_cast<uint16_t>(offset);
}

void Target(Tracer& t, uint32_t offset, uint8_t role) {
  if (offset >= t.image.length) return;
  t.map.named[offset] |= role;
  Queue(t, offset);
}

// The instruction fits the image and no byte of it is already taken.
bool Claim(Tracer& t, uint32_t pc, uint32_t size) {
  if (pc + size > t.image.length) return false;
  for (uint32_t i = 0; i < size; ++i)
    if (t.map.kind[pc + i] != BYTE_DATA) return false;
  t.map.kind[pc] = BYTE_CODE;
  for (uint32_t i = 1; i < size; ++i) t.map.kind[pc + i] = BYTE_OPERAND;
  t.map.codeBytes += size;
  return true;
}

// The bytes between a JSR and its later target are text, if nothing else took them.
bool ClaimText(Tracer& t, uint32_t from, uint32_t to) {
  if (to > t.image.length) return false;
  for (uint32_t i = from; i < to; ++i)
    if (t.map.kind[i] != BYTE_DATA) return false;
  for (uint32_t i = from; i < to; ++i) t.map.kind[i] = BYTE_TEXT;
  t.map.textBytes += to - from;
  return true;
}

// A PUSHW or PUSHR whose word (at offset at) is relocated names a table; a PUSHR only
// when three zero bytes follow the word.
void NameTable(Tracer& t, uint32_t at, uint8_t role) {
  if (!IsRelocatedWord(t.image, at)) return;
  uint32_t a = WordAt(t.image, at);
  if (role == NAMED_REAL_TABLE &&
      (t.image.bytes[at + 2] != 0 || t.image.bytes[at + 3] != 0 || t.image.bytes[at + 4] != 0))
    return;
  if (a < t.image.length) t.map.named[a] |= role;
}

// JSR: a later target jumps over inline text and goes on there; any other target is a
// frameless procedure that returns after the JSR.
void TraceJsr(Tracer& t, uint32_t pc, uint32_t target) {
  if (target >= pc + 3 && ClaimText(t, pc + 3, target)) {
    Target(t, target, NAMED_JUMP);
    return;
  }
  Target(t, target, NAMED_CALL);
  Queue(t, pc + 3);
}

// Decodes the instruction at pc and queues where control goes after it.
void TraceOne(Tracer& t, uint32_t pc) {
  if (!Claim(t, pc, OpcodeDescription(t.image.bytes[pc]).size)) return;
  Instruction in = DecodeInstruction(t.image.bytes + pc, pc);
  switch (in.op) {
    case EXIT: case RET: case RTS: return;
    case JMP: case JMPB: case FORNEXT: Target(t, in.word, NAMED_JUMP); return;
    case JPF: case CASE: case FORTEST: Target(t, in.word, NAMED_JUMP); break;
    case CALL: Target(t, in.word, NAMED_CALL); break;
    case JSR: TraceJsr(t, pc, in.word); return;
    case PUSHW: NameTable(t, pc + in.wordAt, NAMED_INT_TABLE); break;
    case PUSHR: NameTable(t, pc + in.wordAt, NAMED_REAL_TABLE); break;
    default: break;
  }
  Queue(t, pc + in.size);
}

}  // namespace

uint16_t WordAt(const ZrcImage& image, uint32_t offset) {
  if (offset + 1 >= ZRC_IMAGE_SIZE) return 0;
  return static_cast<uint16_t>(image.bytes[offset] | image.bytes[offset + 1] << 8);
}

bool IsRelocatedWord(const ZrcImage& image, uint32_t offset) {
  return offset + 1 < image.length && image.relocated[offset] && image.relocated[offset + 1];
}

void ClearCodeMap(CodeMap& map) {
  std::memset(map.kind, BYTE_DATA, sizeof map.kind);
  std::memset(map.named, 0, sizeof map.named);
  std::memset(map.queued, 0, sizeof map.queued);
  map.codeBytes = 0;
  map.textBytes = 0;
}

void AddEntry(CodeMap& map, const ZrcImage& image, uint32_t offset) {
  if (offset < image.length && image.bytes[offset] == JMP) map.named[offset] |= NAMED_ENTRY;
}

void TraceCode(CodeMap& map, const ZrcImage& image) {
  Tracer t{map, image};
  Queue(t, 0);
  for (uint32_t i = 0; i < image.length; ++i)
    if (map.named[i] & NAMED_ENTRY) Queue(t, i);
  // Depth first: the last queued offset is decoded next, so a straight run of code is
  // followed before the targets it names.
  while (t.count > 0) TraceOne(t, map.work[--t.count]);
}

uint32_t PieceEnd(const CodeMap& map, const ZrcImage& image, uint32_t start) {
  uint32_t end = start + 1;
  while (end < image.length && map.kind[end] == BYTE_DATA && map.named[end] == 0) ++end;
  return end;
}

namespace {

// The relocated elements of the table at a name nested tables of its type or strings.
void NameElements(CodeMap& map, const ZrcImage& image, uint32_t a, uint32_t& count) {
  bool real = map.named[a] & (NAMED_REAL_TABLE | NESTED_REAL);
  uint32_t size = real ? 5 : 2;
  uint8_t nested = real ? NESTED_REAL : NESTED_INT;
  uint32_t end = PieceEnd(map, image, a);
  for (uint32_t e = a; e + size <= end; e += size) {
    if (!IsRelocatedWord(image, e)) continue;
    uint32_t target = WordAt(image, e);
    if (target >= image.length || (map.named[target] & nested)) continue;
    map.named[target] |= nested;
    if (map.kind[target] == BYTE_DATA) map.work[count++] = static_cast<uint16_t>(target);
  }
}

}  // namespace

// Nested parts lie before the table that names them; each newly named part is taken
// from a work list in its turn, so every table is looked at once for each type.
void NameDataWords(CodeMap& map, const ZrcImage& image) {
  uint32_t count = 0;
  for (uint32_t a = 0; a < image.length; ++a)
    if (map.kind[a] == BYTE_DATA && (map.named[a] & (NAMED_INT_TABLE | NAMED_REAL_TABLE)))
      map.work[count++] = static_cast<uint16_t>(a);
  while (count > 0) NameElements(map, image, map.work[--count], count);
  // Any other relocated word in data names its target too, wherever a line of the
  // listing may begin it.
  for (uint32_t a = 0; a + 1 < image.length; ++a) {
    if (map.kind[a] != BYTE_DATA || map.kind[a + 1] != BYTE_DATA || !IsRelocatedWord(image, a))
      continue;
    uint32_t target = WordAt(image, a);
    if (target < image.length && map.named[target] == 0) map.named[target] = NAMED_BY_WORD;
  }
}
