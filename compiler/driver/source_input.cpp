// Source characters for the scanner: comments removed, every character echoed to the
// listing device, and the switch into and out of include files. Each open file has its
// own block of text, so that the including file resumes where it stood.
#include "compiler/driver/source_input.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "compiler/driver/device_record.h"
#include "compiler/driver/error_report.h"
#include "compiler/driver/source_position.h"
#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/file_names.h"
#include "runtime/files.h"

uint16_t CurChar = CH_EOF;
int16_t SourceHandle = NO_HANDLE;
uint16_t IncludeDepth = 0;
int16_t IncludeStack[MAX_INCLUDE_DEPTH];

namespace {

constexpr int FILE_NAME_SIZE = 80;
constexpr uint16_t ALL_TRAPS = 0xFFFF;
constexpr uint16_t IO_ERROR_TRAP = 1u << (RTE_IO_ERROR - 1);

SourceSwitchObserver SwitchObserver = nullptr;
CommentObserver CommentWatcher = nullptr;
std::vector<std::string> FilesRead;

// The slot's file (SourceHandle) starts, under the name it was opened by.
void BeginFile(uint16_t source, const char* name) {
  FilesRead.push_back(OpenedFileName(SourceHandle, name));
  BeginSourceFile(source, SourceHandle, FilesRead.back().c_str());
}

// A switch of files waits for the next step, so that until then the current character
// is still the including file's ";" (or the included file's end).
struct PendingSwitch {
  bool pending;
  uint16_t source;
};
PendingSwitch Switch;

// The characters that end a comment: a line feed, a backslash and the end of file (a
// 0x1A inside a file among them).
constexpr auto COMMENT_ENDS = [] {
  std::array<bool, 256> ends{};
  ends[CH_LF] = ends['\\'] = ends[CH_EOF] = true;
  return ends;
}();

// The first character in [p, end) that ends a comment, or end. A comment ends on its
// line: the line feed is found by a search, and the other two before it.
const uint8_t* FindCommentEnd(const uint8_t* p, const uint8_t* end) {
  auto find = [p](uint8_t c, const uint8_t* limit) {
    auto found = static_cast<const uint8_t*>(std::memchr(p, c, static_cast<size_t>(limit - p)));
    return found != nullptr ? found : limit;
  };
  return find(CH_EOF, find('\\', find(CH_LF, end)));
}

void NoteSwitch() {
  if (SwitchObserver != nullptr) SwitchObserver(IncludeDepth);
}

// How far the inline step may go: to the block's last character while the listing is
// the ring buffer, not at all otherwise (each character is then echoed as it is read).
void SetStepLimit(const SourceBlock& t) {
  bool free = ListingDevice == DEV_RING && Cursor.at < t.end;
  Cursor.last = free ? t.end - 1 : Cursor.at;
}

void SwitchAway(uint16_t to) {
  EchoSourceRead(ListingDevice);
  Switch = {true, to};
  Cursor.last = Cursor.at;
}

void NoteComment(CommentStep step) {
  if (CommentWatcher != nullptr) CommentWatcher(step);
}

void SkipIncludeStatement() {
  while (CurChar != ';' && CurChar != CH_EOF) GetChar();
}

// Why an include name was refused, for the note of error 70.
const char* NameRefusal = nullptr;

bool RefuseName(const char* why) {
  NameRefusal = why;
  return false;
}

// include-name: blanks, then any characters up to ";" on the same line. The name's
// last character carries the end mark; length is its length then.
bool ReadFileName(char name[FILE_NAME_SIZE], int& length) {
  while (CurChar <= ' ') {
    if (CurChar == CH_EOF) ReportError(ERR_EOF_EXPECTED);
    GetChar();
  }
  length = 0;
  while (CurChar != ';') {
    if (CurChar == CH_LF) return RefuseName("the name must end with \";\" on its line");
    name[length++] = static_cast<char>(CurChar);
    if (length == FILE_NAME_SIZE) return RefuseName("the name is too long: 80 characters or more, 78 at most");
    GetChar();
  }
  if (length == 0) return RefuseName("no file name before the \";\"");
  if (ExtensionPoint(std::string_view(name, static_cast<size_t>(length))) < static_cast<size_t>(length)) {
    name[length - 1] = static_cast<char>(name[length - 1] | NAME_END_MARK);
    return true;
  }
  // room for the default extension
  if (length + 4 >= FILE_NAME_SIZE)
    return RefuseName("the name is too long: 80 characters or more with its extension, 78 at most");
  WriteFileExtension(name, length, ".MRV");
  length += 4;
  return true;
}

// The note of error 70 for a name that was read: the host file looked for, from which
// directory, and why it could not be read.
std::string LookupNote(const char* name, int length, const char* reason) {
  std::string formed = FormedFileName(name);
  if (!FileNameIsWhole(name, static_cast<size_t>(length))) {
    if (length > NAME_LIMIT)
      return "the name is too long: " + std::to_string(length) + " characters with its extension, " +
             std::to_string(NAME_LIMIT) + " at most";
    return "the name would be cut at a comma or a character above 127";
  }
  return HostPathOf(formed) + " was looked for (in any case) from the working directory " +
         WorkingDirectory() + ": " + reason;
}

// A file that is open in the chain of includes now (the main file among them) would
// include itself for ever.
bool IsOpenInChain(const char* name) {
  if (FileDesignates(name, SourceHandle)) return true;
  for (uint16_t i = 0; i < IncludeDepth; ++i)
    if (FileDesignates(name, IncludeStack[i])) return true;
  return false;
}

// The open may fail without ending the run: the I/O error is taken back as error 70.
int16_t OpenIncludeFile(const char* name) {
  SetErrorTraps(ALL_TRAPS & ~IO_ERROR_TRAP);
  int16_t handle = FileOpen(name, 0);
  SetErrorTraps(ALL_TRAPS);
  return TakeError() == RTE_IO_ERROR ? NO_HANDLE : handle;
}

void WriteIncludingLine(const char* name) {
  DevWriteText(DEV_CONSOLE, "INCLUDING-");
  for (char c : FormedFileName(name)) DevWriteChar(DEV_CONSOLE, static_cast<uint8_t>(c));
  DevNewLine(DEV_CONSOLE);
}

}  // namespace

void OpenSource(const char* name) {
  SourceHandle = FileOpen(name, 0);
  BeginFile(0, name);
}

void OpenSourceHandle(int16_t handle, const char* shownName) {
  SourceHandle = handle;
  BeginSourceFile(0, handle, shownName);
}

void WriteFileExtension(char* name, int at, const char* extension) {
  for (int i = 0; i < 4; ++i) name[at + i] = extension[i];
  name[at + 3] = static_cast<char>(name[at + 3] | NAME_END_MARK);
}

// The end of file is no source character: it never reaches the listing, so that the
// ring buffer's replay shows the text on both sides of an include file. It has a place,
// though: just past the file's last character. Each file delivers it once; reading on
// is the I/O error.
void StepSourceChar() {
  if (Switch.pending) {
    Switch.pending = false;
    SourceBlock& to = Positions.texts[Switch.source];
    Cursor.source = Switch.source;
    Cursor.at = to.started ? to.resumeAt : nullptr;
    to.resumeAt = nullptr;
  }
  SourceBlock& t = Positions.texts[Cursor.source];
  if (!t.started) {
    TakeNextBlock(Cursor.source, ListingDevice);
    Cursor.at = t.data;
  } else if (Cursor.at == t.end) {
    FileReadPastEnd(t.handle);
  } else if (Cursor.at + 1 == t.end) {  // the current character stays the block's last
    Cursor.at = TakeNextBlock(Cursor.source, ListingDevice) ? t.data : t.end;
  } else {
    ++Cursor.at;
  }
  CurChar = Cursor.at < t.end ? *Cursor.at : CH_EOF;
  if (ListingDevice != DEV_RING) EchoSourceRead(ListingDevice);
  SetStepLimit(t);
}

// The comment's characters are searched for its end within the block; only a new
// block, the end of file or a listing that takes each character by itself takes steps.
void SkipComments() {
  MarkCommentStart();
  while (CurChar == '\\') {
    NoteComment(CM_OPENS);
    for (;;) {
      if (Cursor.at < Cursor.last) {
        const uint8_t* p = Cursor.at + 1;
        const uint8_t* end = Cursor.last + 1;
        p = FindCommentEnd(p, end);
        if (p < end) {
          Cursor.at = p;
          CurChar = *p;
          break;
        }
        Cursor.at = Cursor.last;
      }
      StepSourceChar();
      if (COMMENT_ENDS[CurChar]) break;
    }
    if (CurChar == CH_EOF) break;
    NoteComment(CM_CLOSES);
    GetRawChar();
  }
  MarkCommentEnd();
}

// include-statement: "include" name ";"
void BeginInclude() {
  if (IncludeDepth >= MAX_INCLUDE_DEPTH) {
    ReportError(ERR_INCLUDES_NESTED_TOO_DEEP);
    SkipIncludeStatement();
    return;
  }
  char name[FILE_NAME_SIZE];
  int length = 0;
  if (!ReadFileName(name, length)) {
    ReportError(ERR_BAD_FILE_SPEC, NameRefusal);
    SkipIncludeStatement();
    return;
  }
  if (IsOpenInChain(name)) {
    ReportError(ERR_INCLUDES_NESTED_TOO_DEEP);
    return;
  }
  // A name the file layer would cut (too long, a comma) means another file: refused
  // like a file that cannot be opened.
  int16_t handle = FileNameIsWhole(name, static_cast<size_t>(length)) ? OpenIncludeFile(name)
                                                                      : NO_HANDLE;
  if (handle == NO_HANDLE) {
    ReportError(ERR_BAD_FILE_SPEC, LookupNote(name, length, LastIoReason()).c_str());
    return;
  }
  Positions.texts[IncludeDepth].resumeAt = Cursor.at;
  SwitchAway(static_cast<uint16_t>(IncludeDepth + 1));
  IncludeStack[IncludeDepth++] = SourceHandle;
  SourceHandle = handle;
  FileSelect(SourceHandle, 'i');
  BeginFile(IncludeDepth, name);
  WriteIncludingLine(name);
  NoteSwitch();
}

// The main file resumes in its buffered reader; an include file, unbuffered, has not
// delivered its end yet.
void EndInclude() {
  SwitchAway(static_cast<uint16_t>(IncludeDepth - 1));
  --IncludeDepth;
  FileClose(SourceHandle);
  SourceHandle = IncludeStack[IncludeDepth];
  FileSelect(SourceHandle, IncludeDepth == 0 ? 'I' : 'i');
  NoteSwitch();
}

const std::vector<std::string>& SourceFilesRead() { return FilesRead; }

void SetSourceSwitchObserver(SourceSwitchObserver observer) { SwitchObserver = observer; }

void SetCommentObserver(CommentObserver observer) { CommentWatcher = observer; }

void ResetSourceInput() {
  CurChar = CH_EOF;
  SourceHandle = NO_HANDLE;
  IncludeDepth = 0;
  for (int16_t& handle : IncludeStack) handle = NO_HANDLE;
  SwitchObserver = nullptr;
  Switch = PendingSwitch{};
  CommentWatcher = nullptr;
  FilesRead.clear();
  ResetSourcePositions();
}
