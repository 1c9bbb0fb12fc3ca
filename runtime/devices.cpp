// The numbered character devices: console on standard input and output, the disk-file
// device (its state lives with the file table), the null device and the ring buffer,
// with the text and number formats written and read through them.
#include "runtime/devices.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/errors.h"
#include "runtime/files.h"

namespace {

constexpr uint16_t DEV_LAST = DEV_RING;
constexpr uint8_t CH_FORM_FEED = 0x0C;
constexpr const char* CLEAR_SCREEN = "\x1B[2J\x1B[H";  // clear, then cursor home
constexpr int LINE_LIMIT = 127;          // characters of a console line before its CR
constexpr uint8_t LINE_EMPTY = 0x80;     // line index: no line held
constexpr int CONSOLE_OUT_SIZE = 4096;
constexpr int CONSOLE_IN_SIZE = 4096;
// A line without an end (input from a device that never sends one) still ends here, so
// that a prompt never waits for ever.
constexpr int LINE_READ_LIMIT = 4096;

// Where the console reads and writes: the host's fds 0 and 1, or texts in memory.
struct ConsoleBinding {
  bool inMemory = false;
  std::string input;
  size_t inputPos = 0;
  std::string output;
  bool inputIsTerminal = false;
  bool outputIsTerminal = false;
  uint8_t inBuf[CONSOLE_IN_SIZE];  // read-ahead of standard input
  int inCount = 0;
  int inIndex = 0;
};
ConsoleBinding Binding;

struct ConsoleState {
  uint8_t outBuf[CONSOLE_OUT_SIZE];
  int outCount = 0;
  uint8_t line[LINE_LIMIT + 1];
  uint8_t lineIndex = LINE_EMPTY;
  bool skipLineFeed = false;  // the last line ended with a CR; an LF right after is its end too
  bool lineCut = false;       // the last line had more than LINE_LIMIT characters
  bool outputFailed = false;  // a write to standard output failed in this run
  std::string given;          // the next line, given as if it were typed
  bool lineGiven = false;
};
ConsoleState Console;

// ---- console output

// Nowhere to show the text: the run goes on, but it can no longer end as a success.
void OutputFailed(int err) {
  if (Console.outputFailed) return;
  Console.outputFailed = true;
  std::fprintf(stderr, "%s: standard output: cannot write: %s\n", ProgramName(),
               err != 0 ? std::strerror(err) : "nothing written");
}

void WriteToHost(const uint8_t* bytes, int count) {
  while (count > 0) {
    ssize_t done = write(STDOUT_FILENO, bytes, static_cast<size_t>(count));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      OutputFailed(done < 0 ? errno : 0);
      return;
    }
    bytes += done;
    count -= static_cast<int>(done);
  }
}

void ConsolePut(uint8_t c) {
  if (Console.outCount == CONSOLE_OUT_SIZE) ConsoleFlush();
  Console.outBuf[Console.outCount++] = c;
}

// A form feed clears a real screen and is then written as a carriage return.
void ConsoleWrite(uint8_t c) {
  if (c == CH_FORM_FEED) {
    if (Binding.outputIsTerminal) {
      for (char e : std::string_view(CLEAR_SCREEN)) ConsolePut(static_cast<uint8_t>(e));
    }
    c = CH_CR;
  }
  ConsolePut(c);
}

// ---- console input

// The next byte of standard input (or of the attached text); -1 at its end.
int NextInputByte() {
  if (Binding.inMemory) {
    if (Binding.inputPos >= Binding.input.size()) return -1;
    return static_cast<uint8_t>(Binding.input[Binding.inputPos++]);
  }
  if (Binding.inIndex == Binding.inCount) {
    ssize_t got;
    do got = read(STDIN_FILENO, Binding.inBuf, CONSOLE_IN_SIZE);
    while (got < 0 && errno == EINTR);
    if (got <= 0) return -1;
    Binding.inCount = static_cast<int>(got);
    Binding.inIndex = 0;
  }
  return Binding.inBuf[Binding.inIndex++];
}

// Reads one line into the line buffer, ended by a CR in place of LF, CR LF or CR, or
// after LINE_READ_LIMIT characters; keeps 127 characters and drops the rest. False when
// input has ended before any character.
bool ReadLine() {
  int length = 0;
  if (Console.lineGiven) {
    Console.lineGiven = false;
    Console.lineCut = Console.given.size() > LINE_LIMIT;
    for (char g : Console.given)
      if (length < LINE_LIMIT) Console.line[length++] = static_cast<uint8_t>(g);
    Console.line[length] = CH_CR;
    return true;
  }
  int c = NextInputByte();
  if (c == CH_LF && Console.skipLineFeed) c = NextInputByte();
  Console.skipLineFeed = false;
  Console.line[0] = CH_CR;
  Console.lineCut = false;
  if (c < 0) return false;
  for (int read = 1; c >= 0 && c != CH_LF && c != CH_CR; ++read) {
    if (length < LINE_LIMIT) Console.line[length++] = static_cast<uint8_t>(c);
    else Console.lineCut = true;
    if (read == LINE_READ_LIMIT) break;
    c = NextInputByte();
  }
  Console.skipLineFeed = c == CH_CR;
  Console.line[length] = CH_CR;
  return true;
}

// Off a terminal nobody else echoes the line, so the program shows it as typed; nobody
// typed a line given to the program, so it is shown wherever input comes from.
void EchoLine(bool given) {
  if (Binding.inputIsTerminal && !given) return;
  for (int i = 0; Console.line[i] != CH_CR; ++i) ConsolePut(Console.line[i]);
  ConsolePut(CH_CR);
  ConsolePut(CH_LF);
}

uint8_t ConsoleRead() {
  if (Console.lineIndex == LINE_EMPTY) {
    ConsoleFlush();
    bool given = Console.lineGiven;
    if (!ReadLine()) {
      if (!Binding.inputIsTerminal) {
        ConsolePut(CH_CR);
        ConsolePut(CH_LF);
      }
      ConsoleFlush();
      return CH_EOF;
    }
    EchoLine(given);
    Console.lineIndex = 0;
  }
  uint8_t c = Console.line[Console.lineIndex++];
  if (c == CH_CR) Console.lineIndex = LINE_EMPTY;
  return c;
}

// Drops the rest of the current line; on a terminal also what was typed ahead. Lines
// waiting in a pipe or file stay, so that scripted answers keep their order.
void ConsoleOpenInput() {
  Console.lineIndex = LINE_EMPTY;
  if (Binding.inMemory || !Binding.inputIsTerminal) return;
  tcflush(STDIN_FILENO, TCIFLUSH);
  Binding.inCount = Binding.inIndex = 0;
}

// ---- ring buffer (its writes are DevWriteChar's fast case)

// The oldest kept character, or the next to read, after the writes since it was set:
// 256 characters on, a write has taken its place.
uint64_t KeptFrom(uint64_t position) {
  constexpr uint64_t KEPT = 255;
  return RingBuffer.written - position > KEPT ? RingBuffer.written - KEPT : position;
}

uint8_t RingRead() {
  RingBuffer.read = KeptFrom(RingBuffer.read);
  if (RingBuffer.read == RingBuffer.written) return CH_EOF;
  return RingBuffer.chars[RingBuffer.read++ & 0xFF];
}

void RingOpenInput() {
  RingBuffer.oldest = KeptFrom(RingBuffer.oldest);
  RingBuffer.read = RingBuffer.oldest;
}

void RingEmpty() { RingBuffer.written = RingBuffer.oldest = RingBuffer.read = 0; }

// Numbers 1, 2, 4, 5 and 6 belong to services that neither program uses.
bool IsKnownDevice(uint16_t dev) {
  if (dev <= DEV_LAST) return true;
  RuntimeError(RTE_IO_ERROR);
  return false;
}

bool IsHexDigit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

uint16_t HexValue(uint8_t c) {
  if (c <= '9') return c - '0';
  return (c & 0xDF) - 'A' + 10;
}

}  // namespace

RingBufferState RingBuffer;

uint8_t DevReadCharFull(uint16_t dev) {
  if (!IsKnownDevice(dev)) return CH_EOF;
  switch (dev) {
    case DEV_CONSOLE: return ConsoleRead();
    case DEV_FILE: return FileDeviceRead();
    case DEV_RING: return RingRead();
    default: return CH_EOF;
  }
}

void DevWriteCharFull(uint16_t dev, uint8_t ch) {
  if (!IsKnownDevice(dev)) return;
  switch (dev) {
    case DEV_CONSOLE: ConsoleWrite(ch); break;
    case DEV_FILE: FileDeviceWrite(ch); break;
    case DEV_RING: DevWriteChar(DEV_RING, ch); break;
    default: break;
  }
}

void DevWriteBlock(uint16_t dev, const uint8_t* bytes, size_t count) {
  if (dev == DEV_FILE) {
    FileDeviceWriteBlock(bytes, count);
    return;
  }
  if (dev != DEV_RING) {
    for (size_t i = 0; i < count; ++i) DevWriteChar(dev, bytes[i]);
    return;
  }
  constexpr size_t RING_SIZE = sizeof RingBuffer.chars;
  size_t skipped = count > RING_SIZE ? count - RING_SIZE : 0;
  RingBuffer.written += skipped;
  for (size_t i = skipped; i < count;) {
    size_t at = RingBuffer.written & (RING_SIZE - 1);
    size_t run = std::min(count - i, RING_SIZE - at);
    std::memcpy(RingBuffer.chars + at, bytes + i, run);
    RingBuffer.written += run;
    i += run;
  }
}

void DevNewLine(uint16_t dev) {
  DevWriteChar(dev, CH_CR);
  DevWriteChar(dev, CH_LF);
}

void DevWriteText(uint16_t dev, std::string_view text) {
  for (char ch : text) {
    uint8_t c = static_cast<uint8_t>(ch);
    DevWriteChar(dev, c & 0x7F);
    if (c & 0x80) return;
  }
}

void DevWriteDecimal(uint16_t dev, int16_t n) {
  // -32768 has no positive 16-bit counterpart, so the digits come from a wider value.
  int32_t value = n;
  if (value < 0) DevWriteChar(dev, '-');
  DevWriteUnsigned(dev, static_cast<uint32_t>(value < 0 ? -value : value));
}

void DevWriteUnsigned(uint16_t dev, uint32_t n) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) DevWriteChar(dev, static_cast<uint8_t>(digits[--count]));
}

void DevWriteHex(uint16_t dev, uint16_t n) {
  static const char hexDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4)
    DevWriteChar(dev, static_cast<uint8_t>(hexDigits[(n >> shift) & 0xF]));
}

uint16_t DevReadHex(uint16_t dev) {
  uint8_t c = DevReadChar(dev) & 0x7F;
  while (!IsHexDigit(c)) {
    if (c == CH_EOF) return 0;
    c = DevReadChar(dev) & 0x7F;
  }
  uint16_t value = 0;
  while (IsHexDigit(c)) {
    value = static_cast<uint16_t>((value << 4) | HexValue(c));
    c = DevReadChar(dev) & 0x7F;
  }
  return value;
}

void DevOpenInput(uint16_t dev) {
  if (!IsKnownDevice(dev)) return;
  if (dev == DEV_CONSOLE) ConsoleOpenInput();
  else if (dev == DEV_FILE) FileDeviceOpenInput();
  else if (dev == DEV_RING) RingOpenInput();
}

void DevOpenOutput(uint16_t dev) {
  if (!IsKnownDevice(dev)) return;
  if (dev == DEV_FILE) FileDeviceOpenOutput();
  else if (dev == DEV_RING) RingEmpty();
}

void DevClose(uint16_t dev) {
  if (!IsKnownDevice(dev)) return;
  if (dev == DEV_FILE) FileDeviceClose();
}

void ConsoleAttachMemory(std::string_view input) {
  ConsoleFlush();
  Binding.inMemory = true;
  Binding.input.assign(input);
  Binding.inputPos = 0;
  Binding.output.clear();
  Binding.inputIsTerminal = Binding.outputIsTerminal = false;
  Binding.inCount = Binding.inIndex = 0;
}

void ConsoleAttachHost() {
  ConsoleFlush();
  Binding.inMemory = false;
  Binding.input.clear();
  Binding.output.clear();
  Binding.inputIsTerminal = isatty(STDIN_FILENO) == 1;
  Binding.outputIsTerminal = isatty(STDOUT_FILENO) == 1;
  Binding.inCount = Binding.inIndex = 0;
}

std::string ConsoleTakeOutput() {
  ConsoleFlush();
  std::string taken;
  taken.swap(Binding.output);
  return taken;
}

void ConsoleFlush() {
  if (Binding.inMemory)
    Binding.output.append(reinterpret_cast<const char*>(Console.outBuf),
                          static_cast<size_t>(Console.outCount));
  else
    WriteToHost(Console.outBuf, Console.outCount);
  Console.outCount = 0;
}

bool ConsoleOutputFailed() { return Console.outputFailed; }

std::string_view ConsoleReadLine(bool& cut) {
  uint8_t c = 0;
  do c = ConsoleRead();
  while (c != CH_CR && Console.lineIndex != LINE_EMPTY);
  cut = Console.lineCut;
  return ConsoleLastLine();
}

void ConsoleGiveLine(std::string_view line) {
  Console.given.assign(line);
  Console.lineGiven = true;
}

std::string_view ConsoleLastLine() {
  size_t length = 0;
  while (length < LINE_LIMIT && Console.line[length] != CH_CR) ++length;
  return {reinterpret_cast<const char*>(Console.line), length};
}

void ResetDevices() {
  if (!Binding.inMemory) {
    Binding.inputIsTerminal = isatty(STDIN_FILENO) == 1;
    Binding.outputIsTerminal = isatty(STDOUT_FILENO) == 1;
  }
  ConsoleFlush();
  Console.lineIndex = LINE_EMPTY;
  Console.line[0] = CH_CR;
  Console.skipLineFeed = false;
  Console.lineCut = false;
  Console.outputFailed = false;
  Console.given.clear();
  Console.lineGiven = false;
  RingEmpty();
  ResetFileDevice();
}
