// The instruction emitter: every instruction the parsers produce passes through Emit,
// and, with optimisation on, through a peephole stage that looks back at the last two
// instructions written. The look-back is the emitter's own; labels and fix-ups end it.
#pragma once

#include <cstdint>

#include "zrc/opcodes.h"

// The procedure being compiled has no frame of its own: its variables are reached in
// its caller's frame, never with the short forms of the current frame. Set by the block
// compiler.
extern bool FramelessFlag;
void SetFrameless(bool frameless);

// Writes op with another form: a relocatable table address for PUSHW, a table address
// and three zero bytes for PUSHR, an entry mark for JMP.
void Emit(uint8_t op, uint8_t level, uint16_t value, uint8_t form);
// Writes op with the operand form that the opcode table gives it (found while compiling
// when op is fixed).
inline void Emit(uint8_t op, uint8_t level, uint16_t value) {
  Emit(op, level, value, OpcodeDescription(op).form);
}
void MarkLabel();  // the current address is a jump target: forget the last instruction
void Retract(uint16_t n);  // takes back the last n bytes of code

// For an embedding that maps code to source (the debug information): told of every
// retraction with the address code now goes on from and the one it was taken back from.
// nullptr unless set after the reset.
using RetractObserver = void (*)(uint16_t to, uint16_t from);
void SetRetractObserver(RetractObserver observer);

void EmitConstant(int16_t n);   // PUSHS, PUSHB or PUSHW
void EmitJump(uint16_t target); // JMPB when 0 to 255 bytes back, else JMP; 0: fixed up later

// A jump (JMP, JPF, JSR, FORTEST, CASE) whose operand a later PatchJump supplies; it
// stands whole at the returned address, untouched by the peephole stage.
uint16_t EmitForwardJump(uint8_t op);
// Makes the jump at address at lead here; the address is a label.
void PatchJump(uint16_t at);

// True when the last instruction pushes the constant 0 (a condition that is false).
bool LastPushesZero();

// Short forms for the current frame (even offsets) and the global frame (odd offsets).
void EmitLoadWord(uint8_t level, uint8_t off);
void EmitStoreWord(uint8_t level, uint8_t off);
void EmitLoadByteElement(uint8_t level, uint8_t off);
void EmitStoreByteElement(uint8_t level, uint8_t off);

void ResetEmitter();
