// The ZRC writer: code records of hexadecimal bytes, relocatable words, fix-ups and
// the marks, written to OutputDevice.
#pragma once

#include <cstdint>

constexpr char HexDigits[] = "0123456789ABCDEF";

extern uint16_t LocationCounter;  // code address of the next byte
extern int32_t RecordEnd;         // address after the open record's last byte; -1: none

void WriteHexByte(uint16_t b);  // low 8 bits, two digits, high digit first
void WriteHexWord(uint16_t w);  // four digits, most significant first
void StartRecord();             // line break, ";", LocationCounter

// Makes the operand of the jump at address a lead to LocationCounter; preceded by an
// address-only record when LocationCounter differs from RecordEnd. Resets LastOp.
void WriteFixUp(uint16_t a);

// Direct writers for string, table and FORNEXT data: they advance LocationCounter and
// leave RecordEnd alone.
void WriteDataByte(uint8_t b);
void WriteRelocWord(uint16_t w);

void WriteLinkMark();  // "%"
void WriteEndMark();   // "$"

// LocationCounter += n; code that would pass address 0xFFFF is runtime error 2.
void AdvanceLocation(uint16_t n);

void ResetZrcWriter();
