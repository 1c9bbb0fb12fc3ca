// Source characters for the scanner: comments removed, every character echoed to the
// listing device, and the switch into and out of include files, which are read
// unbuffered so that the main file's buffered reader keeps its place.
#include "compiler/driver/source_input.h"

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

// The slot's file starts, under the name it was opened by.
void BeginFile(uint16_t source, const char* name) {
  FilesRead.push_back(OpenedFileName(SourceHandle, name));
  BeginSourceFile(source, FilesRead.back().c_str());
}

void NoteSwitch() {
  if (SwitchObserver != nullptr) SwitchObserver(IncludeDepth);
}

void NoteComment(CommentStep step) {
  if (CommentWatcher != nullptr) CommentWatcher(step);
}

// The end of file is no source character: it never reaches the listing, so that the
// ring buffer's replay shows the text on both sides of an include file. It has a place,
// though: just past the file's last character.
void ReadAndEcho() {
  uint8_t c = DevReadChar(SourceDevice);
  CurChar = c;
  CountSourceByte(IncludeDepth, c);
  if (c != CH_EOF) DevWriteChar(ListingDevice, c);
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
  BeginSourceFile(0, shownName);
}

void WriteFileExtension(char* name, int at, const char* extension) {
  for (int i = 0; i < 4; ++i) name[at + i] = extension[i];
  name[at + 3] = static_cast<char>(name[at + 3] | NAME_END_MARK);
}

void GetChar() {
  ReadAndEcho();
  MarkConsumed();
  while (CurChar == '\\') {
    NoteComment(CM_OPENS);
    do ReadAndEcho();
    while (CurChar != CH_LF && CurChar != '\\' && CurChar != CH_EOF);
    if (CurChar == CH_EOF) return;
    NoteComment(CM_CLOSES);
    ReadAndEcho();
  }
}

void GetRawChar() {
  ReadAndEcho();
  MarkConsumed();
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
  CommentWatcher = nullptr;
  FilesRead.clear();
  ResetSourcePositions();
}
