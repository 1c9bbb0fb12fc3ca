// The assembly text of a loaded program. Word i holds Image[i] in its low eight bits;
// bytes beyond the words go, half a byte at a time, into the words' upper four bits,
// high half first.
#include "sxload/assembly_output.h"

#include <algorithm>

#include "runtime/devices.h"
#include "sxload/loader.h"

namespace {

// The upper four bits of word i of n come from byte n + i / 2; past the program they
// are all ones.
uint16_t DataWord(uint16_t i, uint16_t n) {
  uint16_t j = static_cast<uint16_t>(n + i / 2);
  uint8_t b = j < LoadAddress ? Image[j] : 0xFF;
  uint8_t h = i % 2 == 0 ? b >> 4 : b & 0x0F;
  return static_cast<uint16_t>(h << 8 | Image[i]);
}

void WriteDataWords() {
  uint16_t words = DataWordCount();
  uint16_t n = std::min(LoadAddress, words);
  for (uint16_t i = 0; i < n; ++i) {
    DevWriteText(DEV_FILE, "\tDATA\t");
    DevWriteHex(DEV_FILE, DataWord(i, n));
    DevWriteChar(DEV_FILE, 'h');
    DevNewLine(DEV_FILE);
  }
}

}  // namespace

void WriteAssembly() {
  DevWriteText(DEV_FILE, "\r\n\tORG\t");
  DevWriteHex(DEV_FILE, LoadBase);
  DevWriteText(DEV_FILE, "h\r\nPROGLO\tEQU\t$\r\n");
  WriteDataWords();
  DevWriteText(DEV_FILE, "\r\n\tORG\t7FFh\r\n\tGOTO\tRESET\r\n\tEND\r\n");
}
