// The ZRC writer: every character of the ZRC file passes through here to OutputDevice,
// as code records, data bytes, relocatable words, fix-ups and the two marks.
#include "compiler/codegen/zrc_writer.h"

#include "compiler/driver/device_record.h"
#include "runtime/devices.h"
#include "runtime/errors.h"

uint16_t LocationCounter = 0;
int32_t RecordEnd = -1;

void WriteHexByte(uint16_t b) {
  DevWriteChar(OutputDevice, static_cast<uint8_t>(HexDigits[(b >> 4) & 0xF]));
  DevWriteChar(OutputDevice, static_cast<uint8_t>(HexDigits[b & 0xF]));
}

void WriteHexWord(uint16_t w) {
  WriteHexByte(static_cast<uint16_t>(w >> 8));
  WriteHexByte(static_cast<uint16_t>(w & 0xFF));
}

void StartRecord() {
  DevNewLine(OutputDevice);
  DevWriteChar(OutputDevice, ';');
  WriteHexWord(LocationCounter);
}

void ContinueRecord() {
  if (LocationCounter != RecordEnd) StartRecord();
}

void SetRecordEnd() { RecordEnd = LocationCounter; }

// The loader patches with its current address, which is the end of the last record;
// when code was taken back since, an address-only record moves it to LocationCounter.
void WriteFixUp(uint16_t a) {
  DevNewLine(OutputDevice);
  if (LocationCounter != RecordEnd) {
    DevWriteChar(OutputDevice, ';');
    WriteHexWord(LocationCounter);
    DevNewLine(OutputDevice);
    RecordEnd = LocationCounter;
  }
  DevWriteChar(OutputDevice, '^');
  WriteHexWord(static_cast<uint16_t>(a + 1));
}

void WriteDataByte(uint8_t b) {
  WriteHexByte(b);
  AdvanceLocation(1);
}

void WriteRelocWord(uint16_t w) {
  DevWriteChar(OutputDevice, '*');
  WriteHexWord(w);
  AdvanceLocation(2);
}

void WriteEntryWord(uint16_t w) {
  DevWriteChar(OutputDevice, '#');
  WriteHexWord(w);
  AdvanceLocation(2);
}

void RewriteLastByte(uint8_t b) {
  RetractLocation(1);
  StartRecord();
  WriteDataByte(b);
}

void WriteLinkMark() { DevWriteChar(OutputDevice, '%'); }

void WriteEndMark() { DevWriteChar(OutputDevice, '$'); }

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
