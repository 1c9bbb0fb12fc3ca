// Loading for the SX: the shared ZRC reader fills the work image from DEV_FILE, then
// the size of the final program is judged against what fits below the last word.
#include "sxload/loader.h"

#include <cstdio>
#include <string>

#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/tool_command_line.h"
#include "zrc/zrc_file.h"
#include "zrc/zrc_reader.h"

uint16_t LoadBase = 0;
uint16_t MaxLength = 0;
uint8_t* Image = nullptr;
uint16_t LoadAddress = 0;

namespace {

constexpr int BLOCK_SIZE = 1024;
constexpr uint16_t ALL_TRAPS = 0xFFFF;
constexpr uint16_t IO_ERROR_TRAP = 1u << (RTE_IO_ERROR - 1);

ZrcImage WorkImage;
uint8_t Block[BLOCK_SIZE];

[[noreturn]] void RejectFile(const char* message) {
  DevWriteChar(DEV_CONSOLE, CH_BELL);
  DevWriteText(DEV_CONSOLE, message);
  SetExitStatus(1);
  EndRun();
}

[[noreturn]] void IllegalFile() { RejectFile("ILLEGAL .ZRC FILE\r\n"); }
[[noreturn]] void FileTooBig() { RejectFile(".ZRC FILE IS TOO BIG\r\n"); }

// A block of the file as DEV_FILE delivers it. The block ends after a "$", where the
// reader stops, and after the end-of-file character: the file is then read on only when
// the reader asks for the character after it, and that read is the runtime's I/O error,
// at the very moment a reader taking one character at a time would meet it.
bool AtEnd = false;  // the file has ended: the end-of-file character was its last

// After an end-of-file character: whether the file goes on (the character was a byte of
// it), read with the I/O error of a read past its end made non-fatal.
bool FileGoesOn(uint8_t& next) {
  SetErrorTraps(ALL_TRAPS & ~IO_ERROR_TRAP);
  next = DevReadChar(DEV_FILE);
  SetErrorTraps(ALL_TRAPS);
  return TakeError() != RTE_IO_ERROR;
}

ZrcFill ReadBlock(ZrcSource& source) {
  if (AtEnd) return ZRC_SOURCE_END;
  int count = 0;
  uint8_t c = DevReadChar(DEV_FILE);
  while (true) {
    if (c == CH_EOF && !FileGoesOn(c)) {
      AtEnd = true;  // what follows is the end of the text, where the reader stands
      break;
    }
    Block[count++] = c;
    if (count == BLOCK_SIZE || c == '$') break;
    c = DevReadChar(DEV_FILE);
  }
  source.next = Block;
  source.end = Block + count;
  return count > 0 ? ZRC_FILLED : ZRC_SOURCE_END;
}

}  // namespace

uint16_t DataWordCount() {
  return LoadBase > SX_LAST_WORD ? uint16_t{0} : static_cast<uint16_t>(SX_LAST_WORD - LoadBase);
}

// Three code bytes pack into two words.
void SetLoadBase(uint16_t base) {
  LoadBase = base;
  MaxLength = static_cast<uint16_t>(DataWordCount() * 3 / 2);
  Image = WorkImage.bytes;
}

// The whole file is read before its size is judged: bytes that the compiler took back
// at the end of the program may lie beyond the limit without making it too big.
void LoadRecords(const char* fileName) {
  ZrcSource source{Block, Block, ReadBlock, nullptr};
  ZrcResult result = ReadZrc(source, LoadBase, WorkImage);
  // The name is looked up only for a failure's message.
  auto shown = [fileName] { return HostFileName(fileName); };
  if (result == ZRC_ILLEGAL || result == ZRC_TOO_LONG) {
    ConsoleFlush();  // the console's text up to here comes first in a terminal
    std::fprintf(stderr, "%s: %s\n", ProgramName(), ZrcFailureText(shown(), result, WorkImage).c_str());
  }
  switch (result) {
    case ZRC_OK: break;
    case ZRC_ILLEGAL: IllegalFile();
    case ZRC_TOO_LONG: FileTooBig();
    default: {
      // A file without its end mark is the runtime's I/O error, told as the other tools
      // tell it.
      NoteIoCause("load", shown().c_str(), 0, ZrcFailureCause(result, WorkImage).c_str());
      RuntimeError(RTE_IO_ERROR);
      EndRun();
    }
  }
  uint32_t end = WorkImage.length - 1;
  if (end > MaxLength) {
    char cause[80];
    std::snprintf(cause, sizeof cause, "the program has %u bytes; %u fit at base %X",
                  static_cast<unsigned>(end), static_cast<unsigned>(MaxLength), LoadBase);
    ConsoleFlush();
    std::fputs(FailureLine(ProgramName(), shown(), "cannot load", cause).c_str(), stderr);
    FileTooBig();
  }
  LoadAddress = static_cast<uint16_t>(end);
}

// The reader has left a zero byte at the end address; it counts when it still fits.
void AppendZeroByte() {
  if (LoadAddress < MaxLength) ++LoadAddress;
}

void ResetLoader() {
  AtEnd = false;
  LoadBase = 0;
  MaxLength = 0;
  Image = nullptr;
  LoadAddress = 0;
}
