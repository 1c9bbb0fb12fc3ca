// Blocks and procedures: declarations, nested procedures, the body, frames, static
// levels and the frameless rule.
#pragma once

#include <cstdint>

constexpr uint16_t MAX_FRAME_SIZE = 255;

// Compiles one block; procIndex is the entry of the procedure whose block it is (0 for
// the main program). Returns with the first token after the body.
void CompileBlock(uint16_t procIndex, bool frameRequired = false);

// For an embedding that follows the procedures (the language server), told of each
// step of a procedure declaration, with the procedure's entry (0xFFFF for one without a
// name) where it has one:
//   PS_BEGIN          the current token is its first keyword ("link", "proc", "func")
//   PS_NAMED          its name was entered (the current token is still the name)
//   PS_COMPLETES      its name completes the forward or entry declaration of the entry
//   PS_BLOCK_OVER     its block is over: the current token should be the ";" after it;
//                     the names of the block are released next
//   PS_FORWARD_STUBS  fproc or ffunc: the stubs of forward declarations follow
//   PS_ENTRY_STUBS    eproc or efunc in the main program: entry stubs follow
// nullptr unless set after ResetBlocks.
enum ProcedureStep : uint8_t {
  PS_BEGIN, PS_NAMED, PS_COMPLETES, PS_BLOCK_OVER, PS_FORWARD_STUBS, PS_ENTRY_STUBS,
};
using ProcedureObserver = void (*)(ProcedureStep step, uint16_t index);
void SetProcedureObserver(ProcedureObserver observer);

void ResetBlocks();
