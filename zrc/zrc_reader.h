// The ZRC reader: the text of a ZRC file loaded into a 64 KB work image, every relocated
// word relocated by the caller's base as it is read, the way every tool loads a program.
// Characters come from a source that hands over whole blocks, so a file costs one call
// per block, never one per character.
#pragma once

#include <cstdint>

constexpr uint32_t ZRC_IMAGE_SIZE = 65536;

// A place in the ZRC text: byte offset from its start (0 first), line (1 first, lines end
// at a line feed) and column (1 first, bytes since the line began).
struct ZrcTextPosition {
  uint32_t offset;
  uint32_t line;
  uint32_t column;
};

struct ZrcImage {
  uint8_t bytes[ZRC_IMAGE_SIZE];      // code bytes by offset; relocated words already hold w + base
  uint8_t relocated[ZRC_IMAGE_SIZE];  // 1 where the byte belongs to a relocated word (a later data byte clears it)
  uint32_t length;  // the image is offsets 0..length-1: end address + 1 (the extra zero byte included)
  // Where reading stopped: the end mark, the character that made the file illegal, or
  // the end of the text.
  ZrcTextPosition stop;
  int hostError;  // the host's error number when a file could not be opened or read, else 0
  // Both arrays are zero from this offset on: ReadZrc clears only what lies below it.
  // A zero-initialised image is all clear; whoever writes into the arrays other than
  // through ReadZrc raises it (or clears the image whole).
  uint32_t written;
};

enum ZrcResult : uint8_t {
  ZRC_OK = 0,
  ZRC_ILLEGAL,        // a four-digit field or a data byte not made of upper-case hex digits
  ZRC_NO_END_MARK,    // the text ended without "$" and the reader read on past its end
  ZRC_READ_FAILED,    // the source could not be read (hostError says why)
  ZRC_TOO_LONG,       // the end address lies above FFFFh: no room for the extra zero byte
  ZRC_CANNOT_OPEN,    // the file does not exist or cannot be opened (hostError says why)
  ZRC_NOT_A_FILE,     // the name designates a directory, device, pipe or socket
  ZRC_BAD_NAME,       // the file layer would cut the name (too long, a comma, a byte above 7Fh)
};

// What a source's refill found.
enum ZrcFill : uint8_t {
  ZRC_FILLED,         // next..end holds at least one character
  ZRC_SOURCE_END,     // the text has ended
  ZRC_SOURCE_FAILED,  // the text could not be read
};

// The characters of a ZRC text, a block at a time: next..end is what is left of the
// current block; refill, when set, is called when it is used up (no refill: the text
// ends with the block).
struct ZrcSource {
  const uint8_t* next;
  const uint8_t* end;
  ZrcFill (*refill)(ZrcSource& source);
  void* context;
};

// A source over text that is all in memory.
ZrcSource ZrcTextSource(const uint8_t* text, uint32_t size);

// One element of the text as it was read: a mark with its four digits and the data run
// that followed it.
struct ZrcElement {
  char mark;          // ';', '^', '*', '#', '%' or '$'
  ZrcTextPosition at;  // the mark in the text
  uint16_t field;     // the four digits after ';', '^', '*' and '#' (0 for '%' and '$')
  uint32_t address;   // the current address when the mark was met (for ';' the new one)
  uint16_t value;     // what '^', '*' and '#' stored: the relocated word
  uint32_t dataStart;  // the address of the data run that followed
  uint32_t dataCount;  // its bytes
};

// Called for each element once its data run has been read: the image then holds the
// run's bytes at dataStart.. (those below 10000h), and a '*' or '#' word at address.
struct ZrcRecordSink {
  void (*take)(void* context, const ZrcElement& element, const ZrcImage& image);
  void* context;
};

// Reads the text up to its end mark into the image, which is cleared first (as far as
// anything was written into it). Outside a
// data run only ";", "^", "*", "#", "%" and "$" count; every other character is skipped.
// A data run is pairs of upper-case hex digits stored from the current address on; it
// ends at the first other character, which is then read as a mark. "*" and "#" store
// their word + base, "^" stores current address + base into the field it names; later
// stores overwrite earlier ones. At "$" the extra zero byte goes at the end address;
// whatever lies at or beyond it, and any store beyond FFFFh, is dropped. The sink, when
// given, sees every element.
ZrcResult ReadZrc(ZrcSource& source, uint16_t base, ZrcImage& image,
                  const ZrcRecordSink* sink = nullptr);

// A few words naming the result, for messages ("illegal ZRC file", ...).
const char* ZrcResultText(ZrcResult result);
