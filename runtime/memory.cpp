#include "runtime/memory.h"
static uint8_t area[MEMORY_AREA_SIZE];
uint8_t* ReserveBytes(uint16_t) { return area; }
NestGuard::NestGuard() {}
NestGuard::~NestGuard() {}
void ResetMemory() {}
