// The device record: the devices a compilation reads and writes and whether it
// optimises. The command line sets its words; the body opens the devices from it, and
// every module below reads the devices here. A continued error silences the output.
#pragma once

#include <cstddef>
#include <cstdint>

// The words of the record, in their fixed order.
enum DeviceRecordWord : uint8_t {
  DR_OUTPUT = 0,    // receives the ZRC records
  DR_LISTING = 1,   // receives the echo of every source character
  DR_SOURCE = 2,    // delivers the source characters
  DR_OPTIMIZE = 3,  // OPTIMIZE_ON, or OPTIMIZE_OFF after option O
  DEVICE_RECORD_SIZE = 4,
};
constexpr uint16_t OPTIMIZE_ON = 0xFFFF;
constexpr uint16_t OPTIMIZE_OFF = 0;

extern uint16_t DeviceRecord[DEVICE_RECORD_SIZE];

// Copied from the record when the devices are opened.
extern uint16_t OutputDevice;   // DEV_NULL after a continued error
extern uint16_t ListingDevice;
extern uint16_t SourceDevice;
extern bool OptimizeFlag;       // any word but OPTIMIZE_OFF optimises

void SetDeviceRecordWord(DeviceRecordWord word, uint16_t value);

// Takes the devices and the flag from the record, opens the two outputs and the source.
void OpenDevices();

// The characters for OutputDevice, formed a record at a time (by the ZRC writer) and
// written in one piece when the stage is full, when the output is silenced, when the
// compilation is abandoned and at the end mark; the device then holds what it would
// hold had each character been written at once.
constexpr size_t OUTPUT_STAGE_SIZE = 4096;
struct OutputStage {
  uint8_t chars[OUTPUT_STAGE_SIZE];
  size_t count;
};
extern OutputStage StagedOutput;
void WriteStagedOutput();

// Nothing more reaches the ZRC file in this run.
void SilenceOutput();

// The record, the devices and the flag as at the start of a run.
void ResetDeviceRecord();
