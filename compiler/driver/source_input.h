// Source characters for the scanner: comments removed, every character echoed to the
// listing device, and the switch into and out of include files. The characters are
// taken from the block of text held in memory (source_position.h); the common step is
// inline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/driver/source_position.h"

constexpr uint16_t MAX_INCLUDE_DEPTH = 8;

extern uint16_t CurChar;       // the character the scanner examines next; 0x1A at an end
extern int16_t SourceHandle;   // the file being read now
extern uint16_t IncludeDepth;  // include files open now
extern int16_t IncludeStack[MAX_INCLUDE_DEPTH];

// Opens the main source file for reading (selected for DEV_FILE by the caller).
void OpenSource(const char* name);
// The same for a source opened already (a text held in memory), shown under the name.
void OpenSourceHandle(int16_t handle, const char* shownName);

// Writes the four characters of the extension (".MRV") at name[at]; the last one
// carries the end mark, so that it ends the name for the file layer.
void WriteFileExtension(char* name, int at, const char* extension);

// The reader's routine for every step that the inline one does not take (a new block,
// a switch of files, the end of file, a listing other than the ring buffer), and the
// removal of a comment whose first backslash is the current character.
void StepSourceChar();
void SkipComments();

// Next character with comments removed.
inline void GetChar() {
  if (Cursor.at < Cursor.last) {
    uint8_t c = *++Cursor.at;
    CurChar = c;
    if (c == '\\') SkipComments();
    return;
  }
  StepSourceChar();
  if (CurChar == '\\') SkipComments();
}

// Next character as it stands (strings, the character after "^").
inline void GetRawChar() {
  if (Cursor.at < Cursor.last) {
    CurChar = *++Cursor.at;
    return;
  }
  StepSourceChar();
}

// Called by the scanner right after the letters of "include"; returns with CurChar on
// the ";" that ended the statement (or the end of file).
void BeginInclude();
// Called by the scanner at the end of an include file.
void EndInclude();

// For an embedding that follows the files (the language server): told of every switch
// of the input, with the new IncludeDepth: into an include file (CurChar is still the
// ";" of its include statement) and back out of it. nullptr unless set after the reset.
using SourceSwitchObserver = void (*)(uint16_t depth);
void SetSourceSwitchObserver(SourceSwitchObserver observer);

// The host files read in this run, by their names on disk, the main file first, in
// the order they were opened (an include file read twice is there twice).
const std::vector<std::string>& SourceFilesRead();

// Told of every comment: when it opens (CurChar is its "\\", at Positions.current) and
// when it closes (CurChar is the "\\" or the line feed that ends it). A comment that the
// end of a file cuts off does not close. nullptr unless set after the reset.
enum CommentStep : uint8_t { CM_OPENS, CM_CLOSES };
using CommentObserver = void (*)(CommentStep step);
void SetCommentObserver(CommentObserver observer);

void ResetSourceInput();
