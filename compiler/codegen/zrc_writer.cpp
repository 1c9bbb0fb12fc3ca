// The ZRC writer: every character of the ZRC file passes through here to OutputDevice,
// as code records, data bytes, relocatable words, fix-ups and the two marks. They are
// formed on the output stage (device_record.h) and reach the device a stage at a time.
#include "compiler/codegen/zrc_writer.h"

#include "compiler/driver/device_record.h"
#include "runtime/devices.h"
#include "runtime/errors.h"

uint16_t LocationCounter = 0;
int32_t RecordEnd = -1;

namespace {

// Makes room on the stage for the next piece.
void Room() {
  if (StagedOutput.count > OUTPUT_STAGE_SIZE - LONGEST_PIECE) WriteStagedOutput();
}

void Put(uint8_t c) { StagedOutput.chars[StagedOutput.count++] = c; }

void PutHexByte(uint16_t b) {
  Put(static_cast<uint8_t>(HexDigits[(b >> 4) & 0xF]));
  Put(static_cast<uint8_t>(HexDigits[b & 0xF]));
}

void PutHexWord(uint16_t w) {
  PutHexByte(static_cast<uint16_t>(w >> 8));
  PutHexByte(static_cast<uint16_t>(w & 0xFF));
}

void PutNewLine() {
  Put(CH_CR);
  Put(CH_LF);
}

}  // namespace

void WriteHexByte(uint16_t b) {
  Room();
  PutHexByte(b);
}

void WriteHexWord(uint16_t w) {
  Room();
  PutHexWord(w);
}

void StartRecord() {
  Room();
  PutNewLine();
  Put(';');
  PutHexWord(LocationCounter);
}

// The loader patches with its current address, which is the end of the last record;
// when code was taken back since, an address-only record moves it to LocationCounter.
void WriteFixUp(uint16_t a) {
  Room();
  PutNewLine();
  if (LocationCounter != RecordEnd) {
    Put(';');
    PutHexWord(LocationCounter);
    Room();
    PutNewLine();
    RecordEnd = LocationCounter;
  }
  Put('^');
  PutHexWord(static_cast<uint16_t>(a + 1));
}

// The data byte at the edges: the stage full, or the code space at its end.
void WriteDataByteAtEdge(uint8_t b) {
  Room();
  PutHexByte(b);
  if (LocationCounter == 0xFFFF) AdvanceLocation(1);  // past the code space: error 2
  ++LocationCounter;
}

void WriteRelocWord(uint16_t w) {
  Room();
  Put('*');
  PutHexWord(w);
  AdvanceLocation(2);
}

void WriteEntryWord(uint16_t w) {
  Room();
  Put('#');
  PutHexWord(w);
  AdvanceLocation(2);
}

void RewriteLastByte(uint8_t b) {
  RetractLocation(1);
  StartRecord();
  WriteDataByte(b);
}

void WriteLinkMark() {
  Room();
  Put('%');
}

// The last character of the file: the stage is written out.
void WriteEndMark() {
  Room();
  Put('$');
  WriteStagedOutput();
}

// LocationCounter may reach 0xFFFF, where the loader appends its zero byte; going past
// it would wrap round onto the program's start. Error 2 always stops the compiler;
// should its trap be off, the run ends all the same.
void AdvanceLocation(uint16_t n) {
  if (uint32_t{LocationCounter} + n > 0xFFFF) {
    RuntimeError(RTE_OUT_OF_MEMORY);
    EndRun();
  }
  LocationCounter = static_cast<uint16_t>(LocationCounter + n);
}

void RetractLocation(uint16_t n) { LocationCounter = static_cast<uint16_t>(LocationCounter - n); }

void ResetZrcWriter() {
  LocationCounter = 0;
  RecordEnd = -1;
}
