// The single 64 KB memory area from which the programs reserve their fixed tables, and
// the nesting count that bounds their recursion.
#include "runtime/memory.h"

#include "runtime/errors.h"

namespace {

// Reservations start on a multiple of this so that every table is aligned for its
// elements; the last one that fits only unaligned still gets the area's final bytes.
constexpr uint32_t RESERVE_ALIGN = 8;

struct MemoryState {
  uint32_t top = 0;
  int nesting = 0;
};
MemoryState Memory;
alignas(16) uint8_t MemoryArea[MEMORY_AREA_SIZE];

}  // namespace

uint8_t* ReserveBytes(uint16_t count) {
  if (Memory.top + count > MEMORY_AREA_SIZE) {
    RuntimeError(RTE_OUT_OF_MEMORY);
    return nullptr;
  }
  uint32_t start = (Memory.top + RESERVE_ALIGN - 1) / RESERVE_ALIGN * RESERVE_ALIGN;
  if (start + count > MEMORY_AREA_SIZE) start = Memory.top;
  Memory.top = start + count;
  return MemoryArea + start;
}

NestGuard::NestGuard() {
  ++Memory.nesting;
  if (Memory.nesting > MAX_NESTING) RuntimeError(RTE_OUT_OF_MEMORY);
}

NestGuard::~NestGuard() {
  if (Memory.nesting > 0) --Memory.nesting;
}

void ResetMemory() { Memory = MemoryState{}; }
