// Where the compiler stands in its source: a line and column counter for every open
// source file (the main file and each include file), the place of the current character
// and of the start of the current token. Compile errors are reported at these places.
#pragma once

#include <cstdint>

#include "runtime/devices.h"

constexpr uint16_t SOURCE_SLOTS = 9;  // the main file, then one per include depth, 1 to 8
constexpr int SOURCE_NAME_SIZE = 80;

// A place in the source: the file by its slot (0 the main file, k the include file open
// at depth k), the line and the column, both from 1, and where in the file the line
// starts (a byte offset), so that its text can be shown without a search. A column
// counts bytes: a tab is one.
struct SourcePlace {
  uint16_t source;
  uint32_t line;
  uint32_t column;
  uint64_t lineStart;
};

// The place of a file's next byte. A carriage return ends a line, and a line feed right
// after it belongs to the same line end; a line feed alone ends a line too.
struct LineCounter {
  uint32_t line;
  uint32_t column;
  uint64_t offset;
  uint64_t lineStart;
  bool afterCr;
};

struct SourcePositions {
  LineCounter next[SOURCE_SLOTS];
  char names[SOURCE_SLOTS][SOURCE_NAME_SIZE];  // as opened, in the host's terms
  SourcePlace current;     // of the current character; the end of file lies past the last
  SourcePlace consumed;    // just past what the scanner took, a comment after it not counted
  SourcePlace tokenStart;  // of the current token's first character
};
extern SourcePositions Positions;

// Called for every byte read from the source file in the slot: that byte becomes the
// current character. The end of file (0x1A) is counted like a byte: it lies just past
// the last character, and no place is asked for after it. Inline: it runs per character.
inline void CountSourceByte(uint16_t source, uint8_t c) {
  LineCounter& next = Positions.next[source];
  if (next.afterCr && c != CH_LF) {  // a lone carriage return ended its line
    ++next.line;
    next.column = 1;
    next.lineStart = next.offset;
  }
  next.afterCr = c == CH_CR;
  Positions.current = {source, next.line, next.column, next.lineStart};
  ++next.offset;
  if (c == CH_LF) {
    ++next.line;
    next.column = 1;
    next.lineStart = next.offset;
  } else {
    ++next.column;
  }
}

// The character just read is the first one after the text the scanner has taken.
inline void MarkConsumed() { Positions.consumed = Positions.current; }
// The scanner starts a token at the current character.
inline void MarkTokenStart() { Positions.tokenStart = Positions.current; }

// A file opened in the slot starts at line 1, column 1. The name is the host file's
// that was opened, spelt as on disk (OpenedFileName).
void BeginSourceFile(uint16_t source, const char* shownName);
const char* SourceFileName(uint16_t source);

void ResetSourcePositions();
