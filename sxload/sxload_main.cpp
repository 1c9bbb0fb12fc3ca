// The loader's main program: the banner, the two names of the command line and the four
// file names made from them, the base address question, then loading and output, and
// the output put in place of the previous one.
#include "sxload/sxload_main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/command_tail.h"
#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/file_names.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "runtime/tool_command_line.h"
#include "sxload/assembly_output.h"
#include "sxload/loader.h"

char* InName = nullptr;
char* OutName = nullptr;
char* TempName = nullptr;
char* BackName = nullptr;
int16_t InHandle = NO_HANDLE;
int16_t OutHandle = NO_HANDLE;

namespace {

constexpr uint16_t NAME_SIZE = 80;
constexpr int NAME_CHARS = NAME_SIZE - 1;  // characters of a name before its NUL
constexpr int STEM_LIMIT = NAME_CHARS - 4;  // room left for "." and three letters

uint8_t* Tail = nullptr;  // the command tail, ended by a carriage return
int TailPos = 0;
std::string LastWord;     // the name last read, whole, as the user gave it

// The answer to the base-address question given on the command line (--base), for
// every run that follows; empty for none.
std::string BaseAnswer;

char* ReserveName() { return reinterpret_cast<char*>(ReserveBytes(NAME_SIZE)); }

void ResetSxload() {
  InName = OutName = TempName = BackName = nullptr;
  InHandle = OutHandle = NO_HANDLE;
  Tail = nullptr;
  TailPos = 0;
  LastWord.clear();
  ResetLoader();
}

uint8_t TailChar(int pos) { return pos < COMMAND_TAIL_SIZE ? Tail[pos] : CH_CR; }

// Options are accepted and ignored: "/" goes with the character after it, except a
// carriage return, which stays to end the name.
uint8_t NextTailChar() {
  uint8_t c = TailChar(TailPos++);
  while (c == '/') {
    if (TailChar(TailPos) != CH_CR) ++TailPos;
    c = TailChar(TailPos++);
  }
  return c;
}

// name = { blank } { character } ( blank | CR ); past 79 characters the last one is
// overwritten.
void ReadName(char* name) {
  uint8_t c = NextTailChar();
  while (c == ' ') c = NextTailChar();
  int length = 0;
  LastWord.clear();
  while (c != ' ' && c != CH_CR) {
    if (length < NAME_CHARS) name[length++] = static_cast<char>(c);
    else name[NAME_CHARS - 1] = static_cast<char>(c);
    LastWord += static_cast<char>(c == '\\' ? '/' : c);
    c = NextTailChar();
  }
  name[length] = 0;
}

// A name whose stem and extension do not fit the file layer's 78 characters would lose
// its extension, or more, on the way to the disk: it is refused as the user gave it.
void RefuseLongName(const char* operation) {
  size_t length = ExtensionPoint(LastWord) + 4;
  if (length <= static_cast<size_t>(NAME_LIMIT)) return;
  NoteIoCause(operation, LastWord.c_str(), 0, NameTooLongCause(length, NAME_LIMIT).c_str());
  RuntimeError(RTE_IO_ERROR);
}

// name = from cut at its extension, then "." and the extension; name may be from.
void SetExtension(char* name, const char* from, const char* extension) {
  // A "." in a directory part is no extension.
  int stem = static_cast<int>(ExtensionPoint(from));
  int length = 0;
  while (length < stem && length < STEM_LIMIT) {
    name[length] = from[length];
    ++length;
  }
  name[length++] = '.';
  for (int i = 0; i < 3; ++i) name[length++] = extension[i];
  name[length] = 0;
}

// A command line without a name names no file, as for the compiler: the run ends with
// the I/O error (standard error shows the usage line after the cause) instead of
// opening the hidden file ".ZRC".
void OpenInput() {
  ReadName(InName);
  if (InName[0] == 0) {
    NoteIoCause("open", nullptr, 0, "no file name given");
    NoteUsage("usage: sxload NAME[.ZRC] [OUTNAME]");
    RuntimeError(RTE_IO_ERROR);
  }
  RefuseLongName("open");
  SetExtension(InName, InName, "ZRC");
  InHandle = FileOpen(InName, 0);
  NoteUsage(nullptr);
  FileSelect(InHandle, 'I');
}

// Words after the second name are ignored, as defined; standard error says so.
void HintAtMoreWords() {
  std::string rest;
  for (uint8_t c = NextTailChar(); c != CH_CR; c = NextTailChar())
    rest += static_cast<char>(c == '\\' ? '/' : c);
  size_t first = rest.find_first_not_of(' ');
  if (first == std::string::npos) return;
  rest = rest.substr(first, rest.find_last_not_of(' ') - first + 1);
  WriteToolNote("hint", "sxload takes two names, NAME and OUT; the rest, '" + rest + "', is ignored");
}

// The step back lets the carriage return that ended the first name end the second too.
void MakeOutputNames() {
  if (TailPos > 0) --TailPos;
  ReadName(OutName);
  HintAtMoreWords();
  if (OutName[0] != 0) RefuseLongName("create");
  SetExtension(OutName, OutName[0] == 0 ? InName : OutName, "ASM");
  SetExtension(TempName, OutName, "$$$");
  SetExtension(BackName, OutName, "BAK");
}

[[noreturn]] void RefuseName(const char* name, const char* reason) {
  NoteIoCause("create", name, 0, reason);
  RuntimeError(RTE_IO_ERROR);
  EndRun();  // not reached while the I/O error is trapped, as it always is here
}

// Before anything is created: each name must reach the disk whole, and no two of the
// four may designate the same file, or creating, renaming or deleting one would
// destroy another (the input among them).
void CheckNames() {
  char* const names[] = {InName, OutName, TempName, BackName};
  for (char* name : names)
    if (!FileNameIsWhole(name, std::strlen(name))) RefuseName(name, "the name would lose its extension");
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (FileNamesCoincide(names[i], names[j]) ||
          (i == 0 && FileDesignates(names[j], InHandle)))
        RefuseName(names[j], "it is the same file as another the run uses");
}

// The temporary file is created first, as the run's own: a leftover or a link under
// its name goes, and one that another run is writing makes this run stop. It goes
// again if the run fails.
void CreateOutput() {
  CheckNames();
  OutHandle = FileCreateTemporary(TempName);
  FileSelect(OutHandle, 'O');
}

void OpenFiles() {
  Tail = ReserveBytes(COMMAND_TAIL_SIZE);
  ReadCommandTail(Tail);
  TailPos = 0;
  OpenInput();
  MakeOutputNames();
  CreateOutput();
}

constexpr size_t BASE_DIGITS = 4;

// A hexadecimal digit as DevReadHex reads it (bit 7 ignored, either case), or -1.
int HexDigitValue(char ch) {
  int c = ch & 0x7F;
  if (c >= '0' && c <= '9') return c - '0';
  c |= 0x20;
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The answer as the digits DevReadHex would take from it (bit 7 ignored, either case):
// after the blanks around it, one to four hexadecimal digits and nothing else, of a word
// of the SX's program memory. An empty answer is 0.
bool ReadsAsBase(std::string_view answer, uint16_t& base) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!answer.empty() && blank(answer.front())) answer.remove_prefix(1);
  while (!answer.empty() && blank(answer.back())) answer.remove_suffix(1);
  if (answer.size() > BASE_DIGITS) return false;
  base = 0;
  for (char c : answer) {
    int digit = HexDigitValue(c);
    if (digit < 0) return false;
    base = static_cast<uint16_t>(base * 16 + digit);
  }
  return base <= SX_LAST_WORD;
}

// The answer quoted as it was given, control and non-ASCII bytes as \xNN.
[[noreturn]] void RefuseBase(std::string_view answer, bool cut) {
  std::string quoted = "base address \"";
  for (char ch : answer) {
    unsigned char c = static_cast<unsigned char>(ch);
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') quoted += escaped;
    else quoted += ch;
  }
  quoted += cut ? "...\"" : "\"";
  char range[48];
  std::snprintf(range, sizeof range, "not a hexadecimal number from 0 to %X", SX_LAST_WORD);
  std::fputs(FailureLine(ProgramName(), "", quoted, range).c_str(), stderr);
  SetExitStatus(1);
  EndRun();
}

// The answer is the first line of console input, or the one given on the command line,
// read as if it were typed; one that does not read as a base address ends the run
// before anything is written (the temporary file goes with it).
void AskLoadBase() {
  DevWriteText(DEV_CONSOLE, "What is the execution base address (PROGLO)? $");
  if (!BaseAnswer.empty()) ConsoleGiveLine(BaseAnswer);
  bool cut = false;
  std::string_view answer = ConsoleReadLine(cut);
  uint16_t base = 0;
  if (cut || !ReadsAsBase(answer, base)) RefuseBase(answer, cut);
  SetLoadBase(base);
}

void ShowMaxLength() {
  DevWriteText(DEV_CONSOLE, "Maximum ZRC program length = ");
  DevWriteDecimal(DEV_CONSOLE, static_cast<int16_t>(MaxLength));
  DevNewLine(DEV_CONSOLE);
  DevNewLine(DEV_CONSOLE);
}

// Closes both files, then the old output becomes the backup and the temporary file the
// output; failures of the delete and the renames are ignored. On a first run there is
// neither output nor backup: the first two steps then fail without effect, and the
// last still gives the output its name.
// A step that found nothing to move (no backup, no previous output) is no failure.
bool Missing() { return errno == ENOENT; }

// Any other failure ends the run with the I/O error; the new text stays in the
// temporary file, and the previous output and backup stay as they are left.
[[noreturn]] void PlacingFailed(const char* operation, const char* name) {
  NoteIoCause(operation, HostFileName(name).c_str(), errno);
  ReleaseTemporaryFile();
  RuntimeError(RTE_IO_ERROR);
  EndRun();  // not reached while the I/O error is trapped, as it always is here
}

// On a first run there is neither output nor backup: the first two steps then find
// nothing, and the last still gives the output its name.
// An existing output and backup keep their spellings on disk (first.ASM stays
// first.ASM for "sxload FIRST"); new ones take the names as formed.
void PutOutputInPlace() {
  if (InHandle != NO_HANDLE) FileClose(InHandle);
  if (OutHandle == NO_HANDLE) return;
  FileClose(OutHandle);
  std::string back = HostFileName(BackName);
  std::string out = HostFileName(OutName);
  if (!FileDelete(back.c_str()) && !Missing()) PlacingFailed("delete", BackName);
  if (!FileRename(out.c_str(), back.c_str()) && !Missing()) PlacingFailed("rename", OutName);
  if (!FileRename(TempName, out.c_str())) PlacingFailed("rename", TempName);
  ReleaseTemporaryFile();
}

}  // namespace

void SetBaseAnswer(const char* answer) { BaseAnswer = answer != nullptr ? answer : ""; }

void SxloadMain() {
  ResetSxload();
  InName = ReserveName();
  OutName = ReserveName();
  TempName = ReserveName();
  BackName = ReserveName();
  DevWriteText(DEV_CONSOLE, "\r\n-- ZRC LOADER FOR SX, VER 0.3 --\r\n\r\n");
  OpenFiles();
  DevOpenInput(DEV_FILE);
  DevOpenOutput(DEV_FILE);
  AskLoadBase();
  ShowMaxLength();
  LoadRecords(InName);
  AppendZeroByte();
  WriteAssembly();
  DevClose(DEV_FILE);
  PutOutputInPlace();
}
