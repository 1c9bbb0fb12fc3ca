// The device record and the devices opened from it.
#include "compiler/driver/device_record.h"

#include "runtime/devices.h"

// Set by ResetDeviceRecord at the start of every run.
uint16_t DeviceRecord[DEVICE_RECORD_SIZE];
uint16_t OutputDevice, ListingDevice, SourceDevice;
bool OptimizeFlag;
OutputStage StagedOutput;

namespace {

constexpr uint16_t DEVICE_RECORD_START[DEVICE_RECORD_SIZE] = {DEV_FILE, DEV_RING, DEV_FILE,
                                                              OPTIMIZE_ON};

void TakeDevicesFromRecord() {
  OutputDevice = DeviceRecord[DR_OUTPUT];
  ListingDevice = DeviceRecord[DR_LISTING];
  SourceDevice = DeviceRecord[DR_SOURCE];
  OptimizeFlag = DeviceRecord[DR_OPTIMIZE] != OPTIMIZE_OFF;
}

}  // namespace

void SetDeviceRecordWord(DeviceRecordWord word, uint16_t value) { DeviceRecord[word] = value; }

void OpenDevices() {
  TakeDevicesFromRecord();
  DevOpenOutput(OutputDevice);
  DevOpenOutput(ListingDevice);
  DevOpenInput(SourceDevice);
}

void WriteStagedOutput() {
  size_t count = StagedOutput.count;
  StagedOutput.count = 0;
  DevWriteBlock(OutputDevice, StagedOutput.chars, count);
}

void SilenceOutput() {
  WriteStagedOutput();
  OutputDevice = DEV_NULL;
}

// A run before may have silenced the output, listed on the console or turned the
// optimisation off.
void ResetDeviceRecord() {
  for (int i = 0; i < DEVICE_RECORD_SIZE; ++i) DeviceRecord[i] = DEVICE_RECORD_START[i];
  TakeDevicesFromRecord();
  StagedOutput.count = 0;
}
