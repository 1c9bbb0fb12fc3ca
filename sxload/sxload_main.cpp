// The loader's main program: the banner, the two names of the command line and the four
// file names made from them, the base address question, then loading and output.
#include "sxload/sxload_main.h"

#include "runtime/command_tail.h"
#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/memory.h"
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
constexpr int NAME_LIMIT = NAME_SIZE - 1;  // characters of a name before its NUL
constexpr int STEM_LIMIT = NAME_LIMIT - 4;  // room left for "." and three letters

uint8_t* Tail = nullptr;  // the command tail, ended by a carriage return
int TailPos = 0;

char* ReserveName() { return reinterpret_cast<char*>(ReserveBytes(NAME_SIZE)); }

void ResetSxload() {
  InName = OutName = TempName = BackName = nullptr;
  InHandle = OutHandle = NO_HANDLE;
  Tail = nullptr;
  TailPos = 0;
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
  while (c != ' ' && c != CH_CR) {
    if (length < NAME_LIMIT) name[length++] = static_cast<char>(c);
    else name[NAME_LIMIT - 1] = static_cast<char>(c);
    c = NextTailChar();
  }
  name[length] = 0;
}

// name = from cut at its first ".", then "." and the extension; name may be from.
void SetExtension(char* name, const char* from, const char* extension) {
  int length = 0;
  while (from[length] != 0 && from[length] != '.' && length < STEM_LIMIT) {
    name[length] = from[length];
    ++length;
  }
  name[length++] = '.';
  for (int i = 0; i < 3; ++i) name[length++] = extension[i];
  name[length] = 0;
}

void OpenInput() {
  ReadName(InName);
  SetExtension(InName, InName, "ZRC");
  InHandle = FileOpen(InName, 0);
  FileSelect(InHandle, 'I');
}

// The step back lets the carriage return that ended the first name end the second too.
void MakeOutputNames() {
  if (TailPos > 0) --TailPos;
  ReadName(OutName);
  SetExtension(OutName, OutName[0] == 0 ? InName : OutName, "ASM");
  SetExtension(TempName, OutName, "$$$");
  SetExtension(BackName, OutName, "BAK");
}

// The temporary file is created (emptied) first; it must never be the input itself.
void CreateOutput() {
  if (FileDesignates(TempName, InHandle)) RuntimeError(RTE_IO_ERROR);
  OutHandle = FileOpen(TempName, 1);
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

void AskLoadBase() {
  DevWriteText(DEV_CONSOLE, "What is the execution base address (PROGLO)? $");
  LoadBase = DevReadHex(DEV_CONSOLE);
}

void ShowMaxLength() {
  DevWriteText(DEV_CONSOLE, "Maximum ZRC program length = ");
  DevWriteDecimal(DEV_CONSOLE, static_cast<int16_t>(MaxLength));
  DevNewLine(DEV_CONSOLE);
  DevNewLine(DEV_CONSOLE);
}

}  // namespace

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
  SetMaxLength();
  ShowMaxLength();
  LoadRecords();
  AppendZeroByte();
  WriteAssembly();
  DevClose(DEV_FILE);
  PutOutputInPlace();
}
