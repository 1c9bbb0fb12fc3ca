// The runtime's single memory area, and the bound on the programs' recursion.
#pragma once

#include <cstdint>

constexpr uint32_t MEMORY_AREA_SIZE = 65536;

// Uninitialised bytes from the top of the memory area; runtime error 2 when the area
// would pass its end.
uint8_t* ReserveBytes(uint16_t count);

// Held by every recursive routine of the compiler for its extent: nesting deeper than
// MAX_NESTING ends the run with runtime error 2 instead of exhausting the host stack.
constexpr int MAX_NESTING = 1000;
class NestGuard {
 public:
  NestGuard();
  ~NestGuard();
  NestGuard(const NestGuard&) = delete;
  NestGuard& operator=(const NestGuard&) = delete;
};

void ResetMemory();
