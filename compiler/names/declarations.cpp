#include "compiler/names/declarations.h"
void DeclareVariables(uint8_t, uint16_t&) {}
void DeclareCode() {}
void DeclareExt() {}
void DeclareDefine() {}
void DeclareStubs(uint8_t, uint16_t&) {}
