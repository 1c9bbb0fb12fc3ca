// Loading a ZRC file into the memory image: code records, relocatable words and
// fix-ups, relocated to the execution base address as they are read, and the size
// limit of the SX program memory.
#pragma once

#include <cstdint>

// The SX program memory ends at this word; three code bytes pack into two words below it.
constexpr uint16_t SX_LAST_WORD = 0x7FF;

extern uint16_t LoadBase;     // execution base address (the label PROGLO), a word address
extern uint16_t MaxLength;    // code bytes that fit between LoadBase and SX_LAST_WORD
extern uint8_t* Image;        // the loaded program, indexed by code address
extern uint16_t LoadAddress;  // the loader's current code address; at the end, the length

// The base address as answered, and MaxLength for it (0 above SX_LAST_WORD).
void SetLoadBase(uint16_t base);

// The data words between LoadBase and SX_LAST_WORD (0 above it).
uint16_t DataWordCount();

// Reads the records from DEV_FILE up to the end mark "$" into Image, cleared first.
// An illegal file, or one whose end address lies beyond MaxLength, ends the run with
// its message and status 1, and standard error says why ("sxload: FILE: cannot load:
// cause", the file by fileName); what lies at or beyond the end address is dropped.
void LoadRecords(const char* fileName);

// The zero byte that follows the loaded code, when it still fits.
void AppendZeroByte();

void ResetLoader();
