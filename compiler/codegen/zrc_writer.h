// The ZRC writer: code records of hexadecimal bytes, relocatable words, entry words,
// fix-ups and the marks, written to OutputDevice. It owns the code address and the end
// of the open record; every other module moves them through the routines here.
#pragma once

#include <cstdint>

constexpr char HexDigits[] = "0123456789ABCDEF";

extern uint16_t LocationCounter;  // code address of the next byte
extern int32_t RecordEnd;         // address after the open record's last byte; -1: none

void WriteHexByte(uint16_t b);  // low 8 bits, two digits, high digit first
void WriteHexWord(uint16_t w);  // four digits, most significant first
void StartRecord();             // line break, ";", LocationCounter

// An instruction goes on in the open record when it follows that record's last byte,
// and starts a record of its own otherwise.
void ContinueRecord();
// The open record now ends at LocationCounter: the next instruction continues it.
void SetRecordEnd();

// Makes the operand of the jump at address a lead to LocationCounter; preceded by an
// address-only record when LocationCounter differs from RecordEnd.
void WriteFixUp(uint16_t a);

// Byte and word writers for code and for string, table and FORNEXT data: they advance
// LocationCounter and leave RecordEnd alone.
void WriteDataByte(uint8_t b);
void WriteRelocWord(uint16_t w);  // "*" and the word: a code address
void WriteEntryWord(uint16_t w);  // "#" and the word: an entry stub's address

// Writes the byte before LocationCounter again, as a record of its own; the loader
// keeps the later value.
void RewriteLastByte(uint8_t b);

void WriteLinkMark();  // "%"
void WriteEndMark();   // "$"

// LocationCounter += n; code that would pass address 0xFFFF is runtime error 2.
void AdvanceLocation(uint16_t n);
// LocationCounter -= n: the code from there on is written over. The bytes stay in the
// file; the next record starts at the lower address and the loader writes over them.
void RetractLocation(uint16_t n);

void ResetZrcWriter();
