// The source text as the compiler holds it, and where the compiler stands in it. Every
// open source file (the main file and each include file) has a slot with a block of its
// text in memory; the reader steps through that block, and everything else is derived
// from where the reader stands: the line and column of a place when one is asked for
// (a diagnostic, the language server), and the listing's copy of the text when the
// ring buffer is read. Nothing is counted per character.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/devices.h"

constexpr uint16_t SOURCE_SLOTS = 9;  // the main file, then one per include depth, 1 to 8
constexpr int SOURCE_NAME_SIZE = 80;
constexpr size_t SOURCE_BLOCK_SIZE = 8192;  // the text held of a disk file at a time

// A place in the source: the file by its slot (0 the main file, k the include file open
// at depth k), the line and the column, both from 1, and where in the file the line
// starts (a byte offset), so that its text can be shown without a search. A column
// counts bytes: a tab is one. A carriage return ends a line, and a line feed right after
// it belongs to the same line end; a line feed alone ends a line too.
struct SourcePlace {
  uint16_t source;
  uint32_t line;
  uint32_t column;
  uint64_t lineStart;
};

// The line a slot's reader has reached at a byte of its text: the state before that
// byte (the byte before it was a carriage return: afterCr).
struct LineCheckpoint {
  const uint8_t* at;
  uint32_t line;
  uint64_t lineStart;
  bool afterCr;
};

// One open source file: the block of its text held now, bytes [data, end) at the file
// offset `offset`. A memory file's text is held whole; a disk file's is read a block
// at a time into the slot's buffer.
struct SourceBlock {
  const uint8_t* data;
  const uint8_t* end;
  uint64_t offset;
  int16_t handle;
  bool started;   // the first block has been taken
  bool ended;     // no block follows the one held
  bool endRead;   // the end of file has been delivered
  const uint8_t* echoFrom;  // the first byte not yet written to the listing
  const uint8_t* resumeAt;  // while an include file is read: this file's current character
  LineCheckpoint lines;
};

// The cursor: the current character of the slot being read (at the end of the held
// text: the end of file), and the last character that the inline step may move on to
// by itself (while at is below it). That is the block's last character while the
// listing is the ring buffer, whose copy is taken from the text later; for any other
// listing, at a switch of files and at the end, every step goes through the reader's
// routine.
struct SourceCursor {
  const uint8_t* at;
  const uint8_t* last;
  uint16_t source;
};
extern SourceCursor Cursor;

// A marked place: where a character stood in its slot's text, derived into a line and
// column only when asked for; before the block it points into is replaced, it is
// derived and kept (at nullptr).
struct SourceMark {
  uint16_t source;
  const uint8_t* at;
  SourcePlace place;
};

// The three places that the compiler reports: each reads as a SourcePlace, derived
// when read.
struct CurrentPlace {   // of the current character; the end of file lies past the last
  operator SourcePlace() const;
};
struct ConsumedPlace {  // just past what the scanner took, a comment after it not counted
  operator SourcePlace() const;
};
struct TokenStartPlace {  // of the current token's first character; kept once derived
  mutable SourceMark mark;
  operator SourcePlace() const;
};

struct SourcePositions {
  SourceBlock texts[SOURCE_SLOTS];
  char names[SOURCE_SLOTS][SOURCE_NAME_SIZE];  // as opened, in the host's terms
  CurrentPlace current;
  ConsumedPlace consumed;
  TokenStartPlace tokenStart;
  // A comment skipped: the place of its first backslash is what the scanner consumed,
  // as long as the reader stands where the comment ended (after).
  SourceMark commentStart;
  SourceCursor afterComment;
  // While the next block is read into the place of the one held, the current character
  // (the block's last) is derived beforehand and kept here (at nullptr otherwise).
  SourceMark currentKept;
};
extern SourcePositions Positions;

// The scanner starts a token at the current character.
inline void MarkTokenStart() {
  Positions.tokenStart.mark.source = Cursor.source;
  Positions.tokenStart.mark.at = Cursor.at;
}

// Comment removal: the current character (a backslash) starts a comment; once it has
// been skipped, the character after it is current.
inline void MarkCommentStart() {
  Positions.commentStart = {Cursor.source, Cursor.at, {}};
  Positions.afterComment.at = nullptr;
}
inline void MarkCommentEnd() { Positions.afterComment = Cursor; }

// The place of a character of a slot's text (its end: the end of file).
SourcePlace PlaceAt(uint16_t source, const uint8_t* at);

// A file opened in the slot: it starts at line 1, column 1, nothing of it read. The name
// is the host file's that was opened, spelt as on disk (OpenedFileName).
void BeginSourceFile(uint16_t source, int16_t handle, const char* shownName);
const char* SourceFileName(uint16_t source);

// Takes the next block of the slot's file into memory (the first one, or the one after
// the block held), after the block held has been written to the listing and its marked
// places derived. False at the end of the file: nothing more was held.
bool TakeNextBlock(uint16_t source, uint16_t listing);

// Writes what the reader has passed of the current slot's block, the current character
// with it, to the listing device (listing); the end-of-file mark (also a 0x1A inside a file) is no
// source character and is left out. The error report calls it before the ring buffer is
// replayed; the reader, before it leaves a block or a file.
void EchoSourceRead(uint16_t listing);

void ResetSourcePositions();
