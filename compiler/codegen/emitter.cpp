#include "compiler/codegen/emitter.h"
int16_t LastOp = -1, PrevOp = -1;
uint16_t LastValue = 0, PrevValue = 0;
void Emit(uint8_t, uint8_t, uint16_t, uint8_t) {}
void MarkLabel() { LastOp = -1; }
void Retract(uint16_t) {}
void EmitConstant(int16_t) {}
void EmitJump(uint16_t) {}
void EmitLoadWord(uint8_t, uint8_t) {}
void EmitStoreWord(uint8_t, uint8_t) {}
void EmitLoadByteElement(uint8_t, uint8_t) {}
void EmitStoreByteElement(uint8_t, uint8_t) {}
void ResetEmitter() { LastOp = PrevOp = -1; LastValue = PrevValue = 0; }
