// Writing the listing a line at a time into a fixed buffer: the offset, up to eight bytes
// in hex, the mnemonic or data form, the operands, and a comment where it helps.
#include "zrcdis/listing.h"

#include <cstdarg>
#include <cstring>

#include "zrc/opcodes.h"
#include "zrc/real_format.h"
#include "zrcdis/text_forms.h"

namespace {

constexpr uint32_t LINE_BYTES = 8;  // bytes shown on one line
constexpr int BYTES_WIDTH = 23;     // eight bytes and the blanks between them
constexpr int MNEMONIC_WIDTH = 8;

struct Lister {
  std::FILE* out;
  const ZrcImage& image;
  const CodeMap& map;
  char line[2048];
  int length = 0;
};

void Add(Lister& l, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Add(Lister& l, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int room = static_cast<int>(sizeof l.line) - l.length;
  int n = std::vsnprintf(l.line + l.length, static_cast<size_t>(room), format, args);
  va_end(args);
  if (n > 0) l.length += n < room ? n : room - 1;
}

void PadTo(Lister& l, int column) {
  while (l.length < column) l.line[l.length++] = ' ';
}

void EndLine(Lister& l) {
  while (l.length > 0 && l.line[l.length - 1] == ' ') --l.length;
  l.line[l.length++] = '\n';
  std::fwrite(l.line, 1, static_cast<size_t>(l.length), l.out);
  l.length = 0;
}

// "OOOO  BB BB ..  FORM    " with the mnemonic or form padded to its column.
void BeginLine(Lister& l, uint32_t offset, uint32_t count, const char* form) {
  Add(l, "%04X  ", offset);
  int bytesStart = l.length;
  for (uint32_t i = 0; i < count; ++i) Add(l, i == 0 ? "%02X" : " %02X", l.image.bytes[offset + i]);
  PadTo(l, bytesStart + BYTES_WIDTH + 2);
  int formStart = l.length;
  Add(l, "%s", form);
  PadTo(l, formStart + MNEMONIC_WIDTH + 1);
}

void AddRoles(Lister& l, uint8_t named) {
  static const struct {
    uint8_t bit;
    const char* text;
  } roles[] = {{NAMED_ENTRY, "entry"},
               {NAMED_CALL, "called"},
               {NAMED_JUMP, "jump target"},
               {NAMED_INT_TABLE, "table of integers"},
               {NAMED_REAL_TABLE, "table of reals"},
               {NESTED_INT, "element of a table of integers"},
               {NESTED_REAL, "element of a table of reals"},
               {NAMED_BY_WORD, "named by a word"}};
  const char* separator = "  ; ";
  for (const auto& role : roles) {
    if (!(named & role.bit)) continue;
    Add(l, "%s%s", separator, role.text);
    separator = ", ";
  }
}

// Label lines for the offsets that a line of count bytes at offset covers.
void WriteLabels(Lister& l, uint32_t offset, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t named = l.map.named[offset + i];
    if (named == 0) continue;
    Add(l, "L%04X:", offset + i);
    AddRoles(l, named);
    if (i > 0) Add(l, ", inside the next line");
    EndLine(l);
  }
}

// A code address: "*" when the word was relocated, a label when it lies in the image.
void AddTarget(Lister& l, uint32_t value, bool relocated) {
  Add(l, relocated ? "*" : "");
  Add(l, value < l.image.length ? "L%04X" : "%04X", value);
}

bool Outside(const Lister& l, uint32_t value) { return value >= l.image.length; }

void AddReal(Lister& l, const uint8_t* b) { Add(l, "%.9G", DecodeReal(b)); }

// "*Lxxxx" for a relocated word and three zero bytes, the real's value otherwise.
void AddRealOperand(Lister& l, uint32_t at) {
  const uint8_t* b = l.image.bytes + at;
  if (IsRelocatedWord(l.image, at) && b[2] == 0 && b[3] == 0 && b[4] == 0) AddTarget(l, WordAt(l.image, at), true);
  else AddReal(l, b);
}

void AddShortForm(Lister& l, uint32_t offset) {
  Add(l, "%u", offset);
  Add(l, offset % 2 == 0 ? "  ; local" : "  ; global");
}

// The operands of the instruction at pc, decoded by what its bytes mean; a code address
// outside the image gets its comment.
void AddOperands(Lister& l, uint32_t pc) {
  Instruction in = DecodeInstruction(l.image.bytes + pc, pc);
  bool relocated = in.wordAt != 0 && IsRelocatedWord(l.image, pc + in.wordAt);
  switch (in.operands) {
    case OPERANDS_NONE: return;
    case OPERANDS_VARIABLE: Add(l, "%u,%u", in.level, in.offset); return;
    case OPERANDS_COUNT: Add(l, "%u", in.count); return;
    case OPERANDS_SIGNED_BYTE: case OPERANDS_CONSTANT_IN_OP:
      Add(l, "%d", static_cast<int16_t>(in.word));
      return;
    case OPERANDS_SHORT_OFFSET: case OPERANDS_OFFSET_IN_OP: AddShortForm(l, in.offset); return;
    case OPERANDS_WORD:
      if (relocated) AddTarget(l, in.word, true);
      else Add(l, "%d", static_cast<int16_t>(in.word));
      return;
    case OPERANDS_EXTERNAL: Add(l, relocated ? "*$%04X" : "$%04X", in.word); return;
    case OPERANDS_REAL: AddRealOperand(l, pc + in.wordAt); return;
    case OPERANDS_CALL:
      AddTarget(l, in.word, relocated);
      Add(l, ", level %u, %u bytes", in.level, in.count);
      break;
    case OPERANDS_FOR_NEXT:
      Add(l, "%u,%u, ", in.level, in.offset);
      AddTarget(l, in.word, relocated);
      break;
    case OPERANDS_ADDRESS: AddTarget(l, in.word, relocated); break;
    case OPERANDS_BACK: AddTarget(l, in.word, false); break;
  }
  if (Outside(l, in.word)) Add(l, "  ; outside the image");
}

uint32_t ListInstruction(Lister& l, uint32_t pc) {
  const OpcodeInfo& info = OpcodeDescription(l.image.bytes[pc]);
  WriteLabels(l, pc, info.size);
  BeginLine(l, pc, info.size, info.mnemonic);
  AddOperands(l, pc);
  EndLine(l);
  return pc + info.size;
}

// Lines of up to eight bytes in one form; show adds the operand for each line.
template <typename Show>
void ListChunks(Lister& l, uint32_t from, uint32_t to, uint32_t chunk, const char* form, Show show) {
  for (uint32_t at = from; at < to; at += chunk) {
    uint32_t n = to - at < chunk ? to - at : chunk;
    WriteLabels(l, at, n);
    BeginLine(l, at, n, form);
    show(at, n);
    EndLine(l);
  }
}

void ListBytes(Lister& l, uint32_t from, uint32_t to) {
  ListChunks(l, from, to, LINE_BYTES, ".BYTE", [](uint32_t, uint32_t) {});
}

void ListPlain(Lister& l, uint32_t from, uint32_t to) {
  ListChunks(l, from, to, LINE_BYTES, ".TEXT", [&l](uint32_t at, uint32_t n) {
    ShownText shown{{0}, 0};
    ShowPlainText(shown, l.image.bytes + at, n);
    Add(l, "\"%s\"", shown.chars);
  });
}

void ListPacked(Lister& l, uint32_t from, uint32_t to) {
  PackedState state;
  ListChunks(l, from, to, LINE_BYTES, ".PACKED", [&l, &state](uint32_t at, uint32_t n) {
    ShownText shown{{0}, 0};
    ShowPackedText(shown, state, l.image.bytes + at, n);
    Add(l, "'%s'", shown.chars);
  });
}

// Text in whichever form it reads as, bytes when it reads as neither.
void ListText(Lister& l, uint32_t from, uint32_t to) {
  const uint8_t* b = l.image.bytes + from;
  if (IsPlainText(b, to - from)) ListPlain(l, from, to);
  else if (IsPackedText(b, to - from)) ListPacked(l, from, to);
  else ListBytes(l, from, to);
}

void ListTable(Lister& l, uint32_t from, uint32_t to, bool real) {
  uint32_t size = real ? 5 : 2;
  uint32_t at = from;
  for (; at + size <= to; at += size) {
    WriteLabels(l, at, size);
    BeginLine(l, at, size, real ? ".REAL" : ".INT");
    if (real) AddRealOperand(l, at);
    else if (IsRelocatedWord(l.image, at)) AddTarget(l, WordAt(l.image, at), true);
    else Add(l, "%d", static_cast<int16_t>(WordAt(l.image, at)));
    EndLine(l);
  }
  ListBytes(l, at, to);
}

// Data that nothing names as a table: relocated words on lines of their own, the rest
// as bytes, or as text where the whole piece reads as a plain string.
void ListPlainData(Lister& l, uint32_t from, uint32_t to) {
  if (to - from >= 2 && IsPlainText(l.image.bytes + from, to - from)) return ListPlain(l, from, to);
  uint32_t at = from;
  while (at < to) {
    if (at + 2 <= to && IsRelocatedWord(l.image, at)) {
      WriteLabels(l, at, 2);
      BeginLine(l, at, 2, ".WORD");
      AddTarget(l, WordAt(l.image, at), true);
      EndLine(l);
      at += 2;
      continue;
    }
    uint32_t end = at + 1;
    while (end < to && end - at < LINE_BYTES && !(end + 2 <= to && IsRelocatedWord(l.image, end))) ++end;
    ListBytes(l, at, end);
    at = end;
  }
}

// One piece of data, from a labelled offset or the end of code up to the next.
uint32_t ListData(Lister& l, uint32_t from) {
  uint32_t to = PieceEnd(l.map, l.image, from);
  uint32_t last = l.image.length - 1;  // the zero byte after the program
  if (from < last && to > last) to = last;
  uint8_t named = l.map.named[from];
  if (named & (NAMED_INT_TABLE | NAMED_REAL_TABLE)) {
    ListTable(l, from, to, named & NAMED_REAL_TABLE);
  } else if (named & (NESTED_INT | NAMED_BY_WORD) &&
             (IsPlainText(l.image.bytes + from, to - from) || IsPackedText(l.image.bytes + from, to - from))) {
    ListText(l, from, to);
  } else if (named & (NESTED_INT | NESTED_REAL)) {
    ListTable(l, from, to, named & NESTED_REAL);
  } else {
    ListPlainData(l, from, to);
  }
  return to;
}

uint32_t TextEnd(const Lister& l, uint32_t from) {
  uint32_t to = from;
  while (to < l.image.length && l.map.kind[to] == BYTE_TEXT) ++to;
  return to;
}

}  // namespace

bool WriteListing(std::FILE* out, const char* fileName, const ZrcImage& image, const CodeMap& map,
                  const ListingNotes* notes) {
  Lister l{out, image, map, {0}, 0};
  uint32_t data = image.length - map.codeBytes - map.textBytes;
  Add(l, "; %s: %u bytes, %u code, %u text, %u data", fileName, image.length, map.codeBytes,
      map.textBytes, data);
  EndLine(l);
  for (uint32_t pc = 0; pc < image.length;) {
    if (map.kind[pc] == BYTE_CODE) {
      if (notes != nullptr) {
        auto note = notes->find(pc);
        if (note != notes->end()) std::fputs(note->second.c_str(), out);
      }
      pc = ListInstruction(l, pc);
    } else if (map.kind[pc] == BYTE_TEXT) {
      uint32_t to = TextEnd(l, pc);
      ListText(l, pc, to);
      pc = to;
    } else {
      pc = ListData(l, pc);
    }
  }
  std::fflush(out);
  return !std::ferror(out);
}
