// Numbered character devices shared by both programs: the console, the selected disk
// files, the null device and the ring buffer that keeps the last 255 characters written.
// Every character that either program reads or writes passes through these routines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/characters.h"
#include "runtime/files.h"

enum : uint16_t {
  DEV_CONSOLE = 0,
  DEV_FILE = 3,
  DEV_NULL = 7,
  DEV_RING = 8,
};

// The ring buffer keeps the last 255 characters written. Positions count characters
// from the buffer's last emptying; character p is chars[p % 256]. The oldest kept and
// the next to read are at least written - 255: a write that reaches them moves them
// on, which the reading routines apply when they need them, so that a write is one
// store. Its state is here for the fast case of DevWriteChar; only the device routines
// change it.
struct RingBufferState {
  uint8_t chars[256];
  uint64_t written = 0;
  uint64_t oldest = 0;
  uint64_t read = 0;
};
extern RingBufferState RingBuffer;

// The device routines in full: every device, every case.
uint8_t DevReadCharFull(uint16_t dev);
void DevWriteCharFull(uint16_t dev, uint8_t ch);

// The common cases take no dispatch: a character the disk input already holds, room
// in the disk output buffer, and the ring buffer. Everything else, and every end of a
// buffer, goes to the full routines, so the characters, the 0x1A and the errors are
// theirs.
inline uint8_t DevReadChar(uint16_t dev) {
  if (dev == DEV_FILE && FileReadWindow.next != FileReadWindow.end) return *FileReadWindow.next++;
  return DevReadCharFull(dev);
}

inline void DevWriteChar(uint16_t dev, uint8_t ch) {
  if (dev == DEV_RING) {
    RingBuffer.chars[RingBuffer.written++ & 0xFF] = ch;
  } else if (dev == DEV_FILE && FileWriteWindow.next != FileWriteWindow.end) {
    *FileWriteWindow.next++ = ch;
  } else {
    DevWriteCharFull(dev, ch);
  }
}

// Writes the bytes in order, as DevWriteChar would one by one; into the ring buffer
// only the last ones that it keeps are copied.
void DevWriteBlock(uint16_t dev, const uint8_t* bytes, size_t count);

void DevNewLine(uint16_t dev);  // carriage return, line feed

// Writes the text; a character with bit 7 set is the text's last one and is written
// with bit 7 cleared (texts without such a character are written whole).
void DevWriteText(uint16_t dev, std::string_view text);
void DevWriteDecimal(uint16_t dev, int16_t n);  // "-" when negative, no leading zeros
void DevWriteUnsigned(uint16_t dev, uint32_t n);  // no sign, no leading zeros
void DevWriteHex(uint16_t dev, uint16_t n);     // exactly four upper-case digits

// Skips characters up to the first hex digit (either case, bit 7 ignored), then
// accumulates digits and consumes the first non-digit; 0x1A ends it at once.
uint16_t DevReadHex(uint16_t dev);

void DevOpenInput(uint16_t dev);
void DevOpenOutput(uint16_t dev);
void DevClose(uint16_t dev);

// Console binding for embeddings (tests, fuzzers): the console reads the given text as
// standard input that is not a terminal, and collects what is written in memory.
// ConsoleAttachHost goes back to standard input and output. The binding outlives
// ResetDevices, so that a test can attach before it starts a run.
void ConsoleAttachMemory(std::string_view input);
void ConsoleAttachHost();
std::string ConsoleTakeOutput();
// Writes out what the console holds; the runtime calls it before every console read
// and when a run ends.
void ConsoleFlush();

// The next line the console reads is this one, as if the user had typed it (a line
// given on the command line): it is echoed after the prompt as a typed line is shown,
// and kept to 127 characters. It holds no line end.
void ConsoleGiveLine(std::string_view line);

// The characters of the console line read last, without its end (at most 127).
std::string_view ConsoleLastLine();
// Reads the rest of the console line (a whole new line when none is held), as
// DevReadChar reads it, and gives the line without its end: at most 127 characters,
// cut telling whether it had more. At the end of input the line is empty.
std::string_view ConsoleReadLine(bool& cut);

// True when console output could not be written (a full disk, a closed pipe) since the
// start of the run; the cause has been written to standard error once.
bool ConsoleOutputFailed();

// Sets every device to its start state (called at the start of each run).
void ResetDevices();
