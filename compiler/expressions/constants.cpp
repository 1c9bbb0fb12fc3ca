// Literals whose value is fixed at compile time: signed constants, double-quoted
// strings (bit 7 marks the last byte), packed strings (three 40-symbol codes to a
// word) and tables of constants, strings and nested tables.
#include "compiler/expressions/constants.h"

#include <cstring>

#include "compiler/codegen/zrc_writer.h"
#include "compiler/driver/error_report.h"
#include "compiler/driver/source_input.h"
#include "compiler/expressions/expressions.h"
#include "compiler/lexer/literals.h"
#include "compiler/lexer/scanner.h"
#include "compiler/names/symbol_table.h"
#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/memory.h"

namespace {

void ReadNamedConstant(bool negated) {
  LookupName();
  if (FoundKind == SK_INT_CONST) {
    SetTokenValue(negated ? static_cast<uint16_t>(-FoundValue) : FoundValue);
    SetExprType(TYPE_INT);
  } else if (FoundKind == SK_REAL_CONST) {
    if (FoundValue < REAL_CONST_CAPACITY) SetRealLit(RealConstTable[FoundValue]);
    if (negated) NegateRealLit();
    SetExprType(TYPE_REAL);
  } else {
    ReportError(ERR_CONSTANT_EXPECTED);
  }
}

// A string may not run past the end of its file: the run ends after the report.
[[noreturn]] void StringRunsIntoEnd() {
  ReportError(ERR_EOF_INSIDE_A_STRING);
  AbandonCompilation();
}

// --- Double-quoted strings ---

// The last byte is written again, with bit 7 set, as a record of its own; the loader
// keeps the later value. An empty string is a single NUL carrying the mark.
void MarkLastCharacter(int last) {
  if (last < 0) {
    WriteDataByte(0x80);
    return;
  }
  RewriteLastByte(static_cast<uint8_t>(last | 0x80));
}

// --- Packed strings ---

constexpr uint8_t PACK_SPACE = 36;
constexpr uint8_t PACK_SWITCH_SET = 37;
constexpr uint8_t PACK_ESCAPE = 38;
constexpr uint8_t PACK_END = 39;
constexpr uint8_t PACK_REPEAT_BASE = 28;  // escape, then 28 + k: k more of the same
constexpr int PACK_MAX_REPEAT = 10;
constexpr uint32_t PACK_RADIX = 40;
constexpr uint32_t PACK_WORD_FULL = PACK_RADIX * PACK_RADIX * PACK_RADIX;

enum PackClass { PC_SPACE, PC_SET0, PC_SET1, PC_SPECIAL, PC_ILLEGAL };

struct PackedCode {
  PackClass packClass;
  uint8_t code;
};

// The characters that follow an escape, in runs of consecutive codes.
struct SpecialRange {
  uint8_t first, last, code;
};
constexpr SpecialRange SPECIAL_RANGES[] = {
    {7, 13, 0}, {'!', '%', 7}, {':', '@', 12}, {'[', '`', 19}, {'{', '~', 25}};

PackedCode ClassifyPacked(uint8_t c) {
  if (c == ' ') return {PC_SPACE, PACK_SPACE};
  if (c >= '0' && c <= '9') return {PC_SET0, static_cast<uint8_t>(c - '0')};
  if (c >= 'A' && c <= 'Z') return {PC_SET0, static_cast<uint8_t>(c - 'A' + 10)};
  if (c >= '&' && c <= '/') return {PC_SET1, static_cast<uint8_t>(c - '&')};
  if (c >= 'a' && c <= 'z') return {PC_SET1, static_cast<uint8_t>(c - 'a' + 10)};
  for (const SpecialRange& r : SPECIAL_RANGES) {
    if (c >= r.first && c <= r.last) {
      return {PC_SPECIAL, static_cast<uint8_t>(c - r.first + r.code)};
    }
  }
  return {PC_ILLEGAL, 0};
}

// Codes go into 16-bit words, three to a word, the first in the lowest position.
struct PackedWriter {
  uint8_t set = 0;
  uint32_t word = 0;
  uint32_t multiplier = 1;
  uint8_t lastCode = 0;
  bool lastSpecial = false;
  bool lastRejected = false;
  int repeats = 0;

  void PutCode(uint8_t d) {
    word += d * multiplier;
    multiplier *= PACK_RADIX;
    if (multiplier == PACK_WORD_FULL || d == PACK_END) {
      WriteDataByte(static_cast<uint8_t>(word & 0xFF));
      WriteDataByte(static_cast<uint8_t>(word >> 8));
      word = 0;
      multiplier = 1;
    }
  }

  void PutCharacter(uint8_t c) {
    PackedCode p = ClassifyPacked(c);
    lastRejected = p.packClass == PC_ILLEGAL;
    if (lastRejected) {
      ReportError(ERR_ILLEGAL_CHARACTER_IN_A_STRING);
      return;
    }
    if (p.packClass == PC_SPECIAL) PutCode(PACK_ESCAPE);
    uint8_t charSet = p.packClass == PC_SET1 ? 1 : 0;
    if ((p.packClass == PC_SET0 || p.packClass == PC_SET1) && charSet != set) {
      PutCode(PACK_SWITCH_SET);
      set = charSet;
    }
    PutCode(p.code);
    lastCode = p.code;
    lastSpecial = p.packClass == PC_SPECIAL;
  }

  // Up to ten repeats go in one escape pair; a single one left over is the character
  // again. A rejected character stores nothing, and neither do its repeats.
  void FlushRepeats() {
    if (lastRejected) repeats = 0;
    while (repeats >= 2) {
      int m = repeats < PACK_MAX_REPEAT ? repeats : PACK_MAX_REPEAT;
      PutCode(PACK_ESCAPE);
      PutCode(static_cast<uint8_t>(PACK_REPEAT_BASE + m));
      repeats -= m;
    }
    if (repeats == 1) {
      if (lastSpecial) PutCode(PACK_ESCAPE);
      PutCode(lastCode);
      repeats = 0;
    }
  }
};

// --- Tables ---

// The elements of a table are collected before they are written, because the data of
// nested tables and strings comes first and the layout follows the last element's
// type. Nested tables collect above the elements of the tables that contain them.
struct TableElement {
  uint8_t bytes[REAL_BYTES];  // a word low byte first, or a real
  bool isAddress;
};
constexpr uint16_t TABLE_POOL_SIZE = 4096;
TableElement TablePool[TABLE_POOL_SIZE];

TableElement WordElement(uint16_t w, bool isAddress) {
  return {{static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8), 0, 0, 0}, isAddress};
}

uint16_t CompileTableFrom(uint16_t base);

// element -> table | string | packed string | constant
TableElement ReadTableElement(uint16_t end) {
  if (IsSymbolToken('[')) return WordElement(CompileTableFrom(end), true);
  if (IsSymbolToken('"')) return WordElement(CompileString(), true);
  if (IsSymbolToken('\'')) return WordElement(CompilePackedString(), true);
  ReadConstant();
  if (ExprType == TYPE_INT) return WordElement(TokenValue, false);
  TableElement e{{}, false};
  std::memcpy(e.bytes, RealLit, REAL_BYTES);
  return e;
}

// More elements in flight than the pool holds is running out of memory.
void AppendElement(const TableElement& e, uint16_t& end) {
  if (end >= TABLE_POOL_SIZE) {
    RuntimeError(RTE_OUT_OF_MEMORY);
    return;
  }
  TablePool[end++] = e;
}

// 2 bytes per element in an integer table, 5 in a real one; an address is relocatable.
void WriteTableElement(const TableElement& e, uint16_t tableType) {
  if (e.isAddress) {
    WriteRelocWord(static_cast<uint16_t>(e.bytes[0] | e.bytes[1] << 8));
    if (tableType == TYPE_REAL) {
      for (int i = 0; i < 3; ++i) WriteDataByte(0);
    }
    return;
  }
  int size = tableType == TYPE_INT ? 2 : REAL_BYTES;
  for (int i = 0; i < size; ++i) WriteDataByte(e.bytes[i]);
}

// table -> "[" element {"," element} "]"
uint16_t CompileTableFrom(uint16_t base) {
  NestGuard guard;
  uint16_t end = base;
  uint16_t previousType = TYPE_INT;
  bool first = true;
  do {
    GetToken();
    AppendElement(ReadTableElement(end), end);
    GetToken();
    if (!first && ExprType != previousType) ReportError(ERR_MIXED_MODE);
    previousType = ExprType;
    first = false;
  } while (IsSymbolToken(','));
  if (!IsSymbolToken(']')) ReportError(ERR_CLOSE_BRACKET_EXPECTED);
  uint16_t start = LocationCounter;
  StartRecord();
  for (uint16_t i = base; i < end; ++i) WriteTableElement(TablePool[i], ExprType);
  return start;
}

}  // namespace

// constant -> ["+"] ["-"] (integer | real | constant name)
void ReadConstant() {
  if (IsSymbolToken('+')) GetToken();
  bool negated = IsSymbolToken('-');
  if (negated) GetToken();
  if (TokenClass == TC_INT) {
    if (negated) SetTokenValue(static_cast<uint16_t>(-TokenValue));
    SetExprType(TYPE_INT);
  } else if (TokenClass == TC_REAL) {
    if (negated) NegateRealLit();
    SetExprType(TYPE_REAL);
  } else if (TokenClass == TC_NAME) {
    ReadNamedConstant(negated);
  } else {
    ReportError(ERR_CONSTANT_EXPECTED);
  }
}

// string -> '"' {character | "^" character} '"'
uint16_t CompileString() {
  uint16_t start = LocationCounter;
  StartRecord();
  int last = -1;
  while (CurChar != '"') {
    if (CurChar == '^') GetRawChar();  // the next character is text, whatever it is
    if (CurChar == CH_EOF) StringRunsIntoEnd();
    last = static_cast<uint8_t>(CurChar);
    WriteDataByte(static_cast<uint8_t>(last));
    GetRawChar();
  }
  MarkLastCharacter(last);
  GetChar();
  SetExprType(TYPE_INT);
  return start;
}

// packed string -> "'" {character | "^" character} "'"
// Equal neighbours (compared after the escape) become repeat codes.
uint16_t CompilePackedString() {
  uint16_t start = LocationCounter;
  StartRecord();
  PackedWriter writer;
  int previous = -1;
  while (CurChar != '\'') {
    uint8_t c = static_cast<uint8_t>(CurChar);
    if (c == '^') {
      GetRawChar();
      c = static_cast<uint8_t>(CurChar);
    }
    if (c == previous) {
      ++writer.repeats;
    } else {
      writer.FlushRepeats();
      if (c == CH_EOF) StringRunsIntoEnd();
      writer.PutCharacter(c);
    }
    previous = c;
    GetRawChar();
  }
  writer.FlushRepeats();
  writer.PutCode(PACK_END);
  GetChar();
  SetExprType(TYPE_INT);
  return start;
}

uint16_t CompileTable() { return CompileTableFrom(0); }
