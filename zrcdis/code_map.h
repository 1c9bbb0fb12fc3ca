// What every byte of a loaded image is: the instructions reachable from offset 0 (and
// from every entry stub), the inline text that a JSR jumps over, the tables that a PUSHW
// or PUSHR names, and data; and the labels at every target with what names them.
#pragma once

#include <cstdint>

#include "zrc/zrc_reader.h"

enum ByteKind : uint8_t {
  BYTE_DATA = 0,   // not reached as code
  BYTE_CODE,       // the first byte of an instruction
  BYTE_OPERAND,    // a later byte of an instruction
  BYTE_TEXT,       // inline text jumped over by a JSR
};

// What names a labelled offset (a set of bits).
enum : uint8_t {
  NAMED_JUMP = 0x01,        // the target of a jump or a test
  NAMED_CALL = 0x02,        // the target of CALL or of a JSR that returns
  NAMED_INT_TABLE = 0x04,   // PUSHW with a relocated word
  NAMED_REAL_TABLE = 0x08,  // PUSHR with a relocated word and three zero bytes
  NESTED_INT = 0x10,        // an element of an integer table: a nested table or a string
  NESTED_REAL = 0x20,       // an element of a real table: a nested real table
  NAMED_BY_WORD = 0x40,     // another relocated word in data (a target word kept, ...)
  NAMED_ENTRY = 0x80,       // an entry stub, called from outside the program
};

struct CodeMap {
  uint8_t kind[ZRC_IMAGE_SIZE];
  uint8_t named[ZRC_IMAGE_SIZE];
  uint16_t work[3 * ZRC_IMAGE_SIZE];  // offsets still to be looked at (each at most thrice)
  uint8_t queued[ZRC_IMAGE_SIZE];
  uint32_t codeBytes;
  uint32_t textBytes;
};

// Marks an entry stub (the JMP before a "#" word) as a place reached from outside.
void AddEntry(CodeMap& map, const ZrcImage& image, uint32_t offset);

// Clears the map; entries are added afterwards, then TraceCode follows the code.
void ClearCodeMap(CodeMap& map);
void TraceCode(CodeMap& map, const ZrcImage& image);
// After TraceCode: the targets of relocated words in tables and other data.
void NameDataWords(CodeMap& map, const ZrcImage& image);

// The end of the data piece that starts at start: the next code or labelled offset.
uint32_t PieceEnd(const CodeMap& map, const ZrcImage& image, uint32_t start);

// The target word of the instruction's operand bytes at offset (low byte first).
uint16_t WordAt(const ZrcImage& image, uint32_t offset);
bool IsRelocatedWord(const ZrcImage& image, uint32_t offset);
