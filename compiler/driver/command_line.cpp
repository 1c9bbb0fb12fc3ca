// The compiler's command line: at most one option "/" letter anywhere in the tail, and
// a file name whose extension (".MRV" unless given) is replaced by ".ZRC" for the
// output. The source is opened before the ZRC file is created.
#include "compiler/driver/command_line.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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
  bool cutInText;  // the 78-character cut fell between two characters that are not blanks
};

CommandLine Line;

// The make rule's file (--deps), for every run that follows; empty for none. The rule
// names the files as seen from where the compiler was started: relative names after
// the directory that -C entered.
std::string DependencyFile;
std::string DependencyPrefix;
// The ZRC file by its name on disk (as it is, or as it will be created).
std::string ZrcHostName;

void CopyTail() {
  uint8_t tail[COMMAND_TAIL_SIZE];
  ReadCommandTail(tail);
  std::memcpy(Line.text, tail, COMMAND_TAIL_SIZE);
  std::memset(Line.text + COMMAND_TAIL_SIZE, CH_CR, sizeof Line.text - COMMAND_TAIL_SIZE);
  Line.length = 0;
  while (Line.length < COMMAND_TAIL_SIZE && Line.text[Line.length] != CH_CR) ++Line.length;
  Line.cutInText = false;
  if (Line.length > TAIL_LIMIT) {
    Line.cutInText = Line.text[TAIL_LIMIT] != ' ' && Line.text[TAIL_LIMIT - 1] != ' ';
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
  return letter;
}

// Any other letter is ignored, as defined; standard error says so.
void ApplyOption(char given) {
  char letter = given >= 'a' && given <= 'z' ? static_cast<char>(given - 'a' + 'A') : given;
  if (letter == 'L') SetDeviceRecordWord(DR_LISTING, DEV_CONSOLE);
  else if (letter == 'O') SetDeviceRecordWord(DR_OPTIMIZE, OPTIMIZE_OFF);
  else if (letter != 0)
    WriteToolNote("warning", std::string("/") + given + " is no option of the compiler and is ignored "
                                                       "(the options are /L and /O)");
}

// The tail is one name: words after the first are part of it, which surprises anyone
// used to shells and other compilers.
void HintAtWords() {
  std::string_view text(Line.text, static_cast<size_t>(Line.length));
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return;
  size_t last = text.find_last_not_of(' ');
  if (text.substr(first, last - first + 1).find(' ') == std::string_view::npos) return;
  WriteToolNote("hint", "the command line is read as one file name, '" + CommandNameAsGiven() +
                            "': compiler takes one name and at most one option, /L or /O");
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
// name's last character is the end-marked one of its extension. A name cut for its
// length is told as the user gave it, with its length (the ZRC name's when that is the
// one that does not fit) and the limit.
void RefuseCutName(const char* operation, int length) {
  if (FileNameIsWhole(Line.text, static_cast<size_t>(length))) return;
  int start = 0;
  while (start < length && Line.text[start] == ' ') ++start;
  if (length > NAME_LIMIT) {
    std::string given = CommandNameAsGiven();
    size_t stem = ExtensionPoint(given);
    bool creating = std::string_view(operation) == "create";
    size_t whole = creating || stem == given.size() ? stem + 4 : given.size();
    NoteIoCause(operation, given.c_str(), 0,
                NameTooLongCause(whole, static_cast<size_t>(NAME_LIMIT - start)).c_str());
  } else {
    std::string name(Line.text + start, static_cast<size_t>(length - start));
    name.back() = static_cast<char>(name.back() & ~NAME_END_MARK);
    NoteIoCause(operation, name.c_str(), 0, "the name would lose its extension");
  }
  RuntimeError(RTE_IO_ERROR);
}

// The make rule's file is no other file of the run, and reaches the disk whole.
void CheckDependencyFile() {
  if (DependencyFile.empty()) return;
  const char* deps = DependencyFile.c_str();
  std::string cause;
  if (FileDesignates(deps, SourceHandle) || FileNamesCoincide(deps, Line.text))
    cause = "it is the same file as another the run uses";
  else if (DependencyFile.size() > static_cast<size_t>(NAME_LIMIT))
    cause = NameTooLongCause(DependencyFile.size(), NAME_LIMIT);
  else if (FormedFileName(deps) != DependencyFile)
    cause = "the name would be cut (a comma, a control character)";
  if (cause.empty()) return;
  NoteIoCause("create", deps, 0, cause.c_str());
  RuntimeError(RTE_IO_ERROR);
}

// Blanks, "#" and "$" would end or change a name in a make rule.
std::string MakeWord(const std::string& name) {
  std::string word;
  for (char c : name) {
    if (c == '$') word += '$';
    else if (c == ' ' || c == '#') word += '\\';
    word += c;
  }
  return word;
}

// A name given with its extension is cut as well by a byte with bit 7 anywhere in it
// (the file layer would end the name there, with another character in that byte's
// place), and by the 78-character cut of the tail when it falls inside the name.
void RefuseCutGivenName() {
  bool marked = false;
  for (int i = 0; i < Line.length; ++i) marked = marked || (Line.text[i] & NAME_END_MARK) != 0;
  bool cut = Line.cutInText && Line.text[Line.length - 1] != ' ';  // not a blanked option
  if (!marked && !cut && FileNameIsWhole(Line.text, static_cast<size_t>(Line.length))) return;
  int start = 0;
  while (start < Line.length && Line.text[start] == ' ') ++start;
  std::string given = CommandNameAsGiven();
  if (cut) {
    NoteIoCause("open", given.c_str(), 0,
                NameTooLongCause(given.size(), static_cast<size_t>(NAME_LIMIT - start)).c_str());
  } else {
    std::string name(Line.text + start, static_cast<size_t>(Line.length - start));
    NoteIoCause("open", name.c_str(), 0, "the name would lose its extension");
  }
  RuntimeError(RTE_IO_ERROR);
}

}  // namespace

void ParseCommandLine() {
  CopyTail();
  ApplyOption(TakeOption());
  HintAtWords();
  int at = static_cast<int>(ExtensionPoint(std::string_view(Line.text, static_cast<size_t>(Line.length))));
  bool namesAFile = NamesAFile();
  if (!namesAFile) NoteUsage("usage: compiler NAME[.MRV] [/L | /O]");
  if (at == Line.length && namesAFile) {
    WriteFileExtension(Line.text, at, ".MRV");
    RefuseCutName("open", at + 4);
  } else if (namesAFile) {
    RefuseCutGivenName();
  }
  OpenSource(Line.text);
  WriteFileExtension(Line.text, at, ".ZRC");
  RefuseCutName("create", at + 4);
  // The source is never emptied by creating the ZRC file under its name.
  if (FileDesignates(Line.text, SourceHandle)) {
    NoteIoCause("create", HostFileName(Line.text).c_str(), 0, "it is the source file");
    RuntimeError(RTE_IO_ERROR);
  }
  CheckDependencyFile();
  ZrcHostName = HostFileName(Line.text);
  // The ZRC text goes to a stand-in that replaces the ZRC file when the run ends.
  OutputHandle = FileCreateStandIn(Line.text);
  FileSelect(SourceHandle, 'I');
  FileSelect(OutputHandle, 'O');
}

void ResetCommandLine() {
  OutputHandle = NO_HANDLE;
  std::memset(&Line, 0, sizeof Line);
  ZrcHostName.clear();
}

void SetDependencyFile(const char* name, const char* startedFrom) {
  DependencyFile = name != nullptr ? name : "";
  DependencyPrefix = startedFrom != nullptr ? startedFrom : "";
  if (!DependencyPrefix.empty() && DependencyPrefix.back() != '/') DependencyPrefix += '/';
}

// One line, "ZRC: SOURCE INCLUDE...", each file once, written through a stand-in as the
// ZRC file is. The ZRC file has been put in place and released its stand-in.
void WriteDependencies() {
  if (DependencyFile.empty()) return;
  auto seen = [](const std::string& name) {
    return name.front() == '/' ? name : DependencyPrefix + name;
  };
  std::string rule = MakeWord(seen(ZrcHostName)) + ":";
  const std::vector<std::string>& files = SourceFilesRead();
  for (auto file = files.begin(); file != files.end(); ++file)
    if (std::find(files.begin(), file, *file) == file) {
      rule += ' ';  // appended in two steps: GCC 12 takes " " + word for an overlapping copy
      rule += MakeWord(seen(*file));
    }
  rule += "\n";
  int16_t handle = FileCreateStandIn(DependencyFile.c_str());
  FileSelect(handle, 'O');
  DevOpenOutput(DEV_FILE);
  for (char c : rule) DevWriteChar(DEV_FILE, static_cast<uint8_t>(c));
  DevClose(DEV_FILE);
  FileClose(handle);
  if (!FilePutStandInPlace()) RuntimeError(RTE_IO_ERROR);
}
