// The ZRC reader: outside data it looks for ";", "^", "*", "#", "%" and "$" and skips
// every other character; after a mark it stores bytes until the first non-digit.
#include "sxload/loader.h"

#include <algorithm>

#include "runtime/devices.h"
#include "runtime/errors.h"
#include "runtime/memory.h"

uint16_t LoadBase = 0;
uint16_t MaxLength = 0;
uint8_t* Image = nullptr;
uint16_t LoadAddress = 0;

namespace {

uint8_t Ch = 0;  // the character last read from the file and not yet consumed

constexpr int NO_DIGIT = -1;
constexpr int NO_BYTE = -1;

[[noreturn]] void RejectFile(const char* message) {
  DevWriteChar(DEV_CONSOLE, CH_BELL);
  DevWriteText(DEV_CONSOLE, message);
  ExitStatus = 1;
  EndRun();
}

[[noreturn]] void IllegalFile() { RejectFile("ILLEGAL .ZRC FILE\r\n"); }
[[noreturn]] void FileTooBig() { RejectFile(".ZRC FILE IS TOO BIG\r\n"); }

// Only upper-case digits count: a lower-case one ends a data run like any other mark.
int ReadDigit() {
  Ch = DevReadChar(DEV_FILE);
  if (Ch >= '0' && Ch <= '9') return Ch - '0';
  if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
  return NO_DIGIT;
}

int ReadByte() {
  int high = ReadDigit();
  if (high == NO_DIGIT) return NO_BYTE;
  int low = ReadDigit();
  if (low == NO_DIGIT) IllegalFile();
  return high * 16 + low;
}

uint16_t ReadWord() {
  int high = ReadByte();
  if (high == NO_BYTE) IllegalFile();
  int low = ReadByte();
  if (low == NO_BYTE) IllegalFile();
  return static_cast<uint16_t>(high << 8 | low);
}

void StoreByte(uint8_t b) {
  if (LoadAddress >= MaxLength) FileTooBig();
  Image[LoadAddress] = b;
  ++LoadAddress;
}

void ReadData() {
  for (int b = ReadByte(); b != NO_BYTE; b = ReadByte()) StoreByte(static_cast<uint8_t>(b));
}

// "*": the word is a code address; the image holds it relocated, low byte first.
void StoreRelocatedWord(uint16_t offset) {
  uint16_t v = static_cast<uint16_t>(offset + LoadBase);
  StoreByte(static_cast<uint8_t>(v & 0xFF));
  StoreByte(static_cast<uint8_t>(v >> 8));
}

// "^": the two-byte field at a receives the relocated address at which the fix-up stands.
void PatchField(uint16_t a) {
  if (uint32_t{a} + 1 >= MaxLength) FileTooBig();
  uint16_t v = static_cast<uint16_t>(LoadAddress + LoadBase);
  Image[a] = static_cast<uint8_t>(v & 0xFF);
  Image[a + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

void ReserveImage() {
  MaxLength = LoadBase > SX_LAST_WORD ? 0 : static_cast<uint16_t>((SX_LAST_WORD - LoadBase) * 3 / 2);
  Image = ReserveBytes(MaxLength);
  std::fill_n(Image, MaxLength, uint8_t{0});
}

void LoadRecords() {
  LoadAddress = 0;
  Ch = DevReadChar(DEV_FILE);
  while (Ch != '$') {
    switch (Ch) {
      case ';': LoadAddress = ReadWord(); ReadData(); break;
      case '^': PatchField(ReadWord()); ReadData(); break;
      case '*': StoreRelocatedWord(ReadWord()); ReadData(); break;
      // The entry mark stands where the writer counts a relocatable word (an entry
      // stub's address), and the link mark takes no code: skipping them, or the digits
      // after them, would shift every later byte of the record.
      case '#': StoreRelocatedWord(ReadWord()); ReadData(); break;
      case '%': ReadData(); break;
      default: Ch = DevReadChar(DEV_FILE);
    }
  }
  // A record may leave the address past the image without storing anything there.
  if (LoadAddress > MaxLength) FileTooBig();
}

void AppendZeroByte() {
  if (LoadAddress < MaxLength) StoreByte(0);
}

void ResetLoader() {
  LoadBase = 0;
  MaxLength = 0;
  Image = nullptr;
  LoadAddress = 0;
  Ch = 0;
}
