// The instruction emitter: every instruction the parsers produce passes through Emit,
// and, with optimisation on, through a peephole stage that looks back at the last two
// instructions written.
#pragma once

#include <cstdint>

extern int16_t LastOp;  // opcode of the last instruction written, or -1
extern int16_t PrevOp;
extern uint16_t LastValue;
extern uint16_t PrevValue;

void Emit(uint8_t op, uint8_t level, uint16_t value, uint8_t form);
void MarkLabel();  // the current address is a jump target: forget the last instruction
void Retract(uint16_t n);

void EmitConstant(int16_t n);   // PUSHS, PUSHB or PUSHW
void EmitJump(uint16_t target); // JMPB when 0 to 255 bytes back, else JMP; 0: fixed up later

// Short forms for the current frame (even offsets) and the global frame (odd offsets).
void EmitLoadWord(uint8_t level, uint8_t off);
void EmitStoreWord(uint8_t level, uint8_t off);
void EmitLoadByteElement(uint8_t level, uint8_t off);
void EmitStoreByteElement(uint8_t level, uint8_t off);

void ResetEmitter();
