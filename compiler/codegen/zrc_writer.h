// The ZRC writer: code records of hexadecimal bytes, relocatable words, entry words,
// fix-ups and the marks, written to OutputDevice. It owns the code address and the end
// of the open record; every other module moves them through the routines here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/driver/device_record.h"

constexpr char HexDigits[] = "0123456789ABCDEF";
// The longest piece written at once: a line break, ";" or "^" and a word.
constexpr size_t LONGEST_PIECE = 8;

extern uint16_t LocationCounter;  // code address of the next byte
extern int32_t RecordEnd;         // address after the open record's last byte; -1: none

void WriteHexByte(uint16_t b);  // low 8 bits, two digits, high digit first
void WriteHexWord(uint16_t w);  // four digits, most significant first
void StartRecord();             // line break, ";", LocationCounter

// An instruction goes on in the open record when it follows that record's last byte,
// and starts a record of its own otherwise.
inline void ContinueRecord() {
  if (LocationCounter != RecordEnd) StartRecord();
}
// The open record now ends at LocationCounter: the next instruction continues it.
inline void SetRecordEnd() { RecordEnd = LocationCounter; }

// Makes the operand of the jump at address a lead to LocationCounter; preceded by an
// address-only record when LocationCounter differs from RecordEnd.
void WriteFixUp(uint16_t a);

// Byte and word writers for code and for string, table and FORNEXT data: they advance
// LocationCounter and leave RecordEnd alone.
// WriteDataByte is the most frequent piece: inline, with one look at the stage's count
// and at the code address; the routine takes the stage when full and the end of the
// code space.
void WriteDataByteAtEdge(uint8_t b);
inline void WriteDataByte(uint8_t b) {
  size_t n = StagedOutput.count;
  if (n > OUTPUT_STAGE_SIZE - LONGEST_PIECE || LocationCounter == 0xFFFF) {
    WriteDataByteAtEdge(b);
    return;
  }
  StagedOutput.chars[n] = static_cast<uint8_t>(HexDigits[b >> 4]);
  StagedOutput.chars[n + 1] = static_cast<uint8_t>(HexDigits[b & 0xF]);
  StagedOutput.count = n + 2;
  ++LocationCounter;
}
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
