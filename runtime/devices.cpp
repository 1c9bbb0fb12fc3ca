#include "runtime/devices.h"
// placeholder until the runtime lands
uint8_t DevReadChar(uint16_t) { return CH_EOF; }
void DevWriteChar(uint16_t, uint8_t) {}
void DevNewLine(uint16_t) {}
void DevWriteText(uint16_t, std::string_view) {}
void DevWriteDecimal(uint16_t, int16_t) {}
void DevWriteHex(uint16_t, uint16_t) {}
uint16_t DevReadHex(uint16_t) { return 0; }
void DevOpenInput(uint16_t) {}
void DevOpenOutput(uint16_t) {}
void DevClose(uint16_t) {}
void ConsoleAttachMemory(std::string_view) {}
void ConsoleAttachHost() {}
std::string ConsoleTakeOutput() { return {}; }
void ConsoleFlush() {}
void ResetDevices() {}
