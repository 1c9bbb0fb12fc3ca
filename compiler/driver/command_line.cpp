// The compiler's command line: at most one option "/" letter anywhere in the tail, and
// a file name whose extension (".MRV" unless given) is replaced by ".ZRC" for the
// output. The source is opened before the ZRC file is created.
#include "compiler/driver/command_line.h"

#include <cstring>
#include <string>
#include <string_view>

#include "compiler/driver/device_record.h"
#include "compiler/driver/source_input.h"
#include "runtime/command_tail.h"
#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/file_names.h"
#include "runtime/files.h"

int16_t OutputHandle = NO_HANDLE;

namespace {

constexpr int TAIL_LIMIT = 78;

// The working copy of the tail: room for an extension written after its last
// character, and the length considered.
struct CommandLine {
  char text[COMMAND_TAIL_SIZE + 4];
  int length;
};

CommandLine Line;

void CopyTail() {
  uint8_t tail[COMMAND_TAIL_SIZE];
  ReadCommandTail(tail);
  std::memcpy(Line.text, tail, COMMAND_TAIL_SIZE);
  std::memset(Line.text + COMMAND_TAIL_SIZE, CH_CR, sizeof Line.text - COMMAND_TAIL_SIZE);
  Line.length = 0;
  while (Line.length < COMMAND_TAIL_SIZE && Line.text[Line.length] != CH_CR) ++Line.length;
  if (Line.length > TAIL_LIMIT) {
    Line.length = TAIL_LIMIT;
    Line.text[TAIL_LIMIT] = CH_CR;
  }
}

// Blanks out the first "/" and the letter after it; returns that letter in upper case,
// or 0 when there is none.
char TakeOption() {
  char* slash = static_cast<char*>(std::memchr(Line.text, '/', Line.length));
  if (slash == nullptr) return 0;
  *slash = ' ';
  if (slash + 1 == Line.text + Line.length) return 0;
  char letter = slash[1];
  slash[1] = ' ';
  return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

void ApplyOption(char letter) {
  if (letter == 'L') SetDeviceRecordWord(DR_LISTING, DEV_CONSOLE);
  if (letter == 'O') SetDeviceRecordWord(DR_OPTIMIZE, OPTIMIZE_OFF);
}

// An empty or all-blank tail names no file: it is handed over as it is, and the open
// fails as for any missing file; standard error then shows the usage line too.
bool NamesAFile() {
  for (int i = 0; i < Line.length; ++i)
    if (Line.text[i] != ' ') return true;
  return false;
}

// A name that the file layer would cut (a comma, a byte with bit 7, too long for its
// extension) would open or create some other file: the run ends before it does. The
// name's last character is the end-marked one of its extension.
void RefuseCutName(const char* operation, int length) {
  if (FileNameIsWhole(Line.text, static_cast<size_t>(length))) return;
  int start = 0;
  while (start < length && Line.text[start] == ' ') ++start;
  std::string name(Line.text + start, static_cast<size_t>(length - start));
  name.back() = static_cast<char>(name.back() & ~NAME_END_MARK);
  NoteIoCause(operation, name.c_str(), 0, "the name would lose its extension");
  RuntimeError(RTE_IO_ERROR);
}

}  // namespace

void ParseCommandLine() {
  CopyTail();
  ApplyOption(TakeOption());
  int at = static_cast<int>(ExtensionPoint(std::string_view(Line.text, static_cast<size_t>(Line.length))));
  bool namesAFile = NamesAFile();
  if (!namesAFile) NoteUsage("usage: compiler NAME[.MRV] [/L | /O]");
  if (at == Line.length && namesAFile) {
    WriteFileExtension(Line.text, at, ".MRV");
    RefuseCutName("open", at + 4);
  }
  OpenSource(Line.text);
  WriteFileExtension(Line.text, at, ".ZRC");
  RefuseCutName("create", at + 4);
  // The source is never emptied by creating the ZRC file under its name.
  if (FileDesignates(Line.text, SourceHandle)) {
    NoteIoCause("create", HostFileName(Line.text).c_str(), 0, "it is the source file");
    RuntimeError(RTE_IO_ERROR);
  }
  // The ZRC text goes to a stand-in that replaces the ZRC file when the run ends.
  OutputHandle = FileCreateStandIn(Line.text);
  FileSelect(SourceHandle, 'I');
  FileSelect(OutputHandle, 'O');
}

void ResetCommandLine() {
  OutputHandle = NO_HANDLE;
  std::memset(&Line, 0, sizeof Line);
}
