// Declarations: variables with their frame offsets, built-in and fixed-address
// routines, named constants, and the jump stubs of forward and entry procedures.
// Each is called with its keyword as the current token and returns after the ";".
#pragma once

#include <cstdint>

// int, addr/char, real: kind SK_INT_VAR, SK_ADDR_VAR or SK_REAL_VAR.
void DeclareVariables(uint8_t kind, uint16_t& frameSize);
void DeclareCode();
void DeclareExt();
void DeclareDefine();
// fproc/ffunc with FORM_ADDRESS, eproc/efunc with FORM_ENTRY; each stub adds 1 to
// pendingCount.
void DeclareStubs(uint8_t stubForm, uint16_t& pendingCount);
