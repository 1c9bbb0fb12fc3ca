#include "compiler/driver/compiler_main.h"
uint16_t DeviceRecord[4] = {3, 8, 3, 0xFFFF};
uint16_t OutputDevice = 3, ListingDevice = 8, SourceDevice = 3;
bool OptimizeFlag = true;
void CompilerMain() {}
