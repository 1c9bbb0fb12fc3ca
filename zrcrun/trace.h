// The trace of a run: one line per instruction, written before the instruction runs.
#pragma once

#include <cstdint>
#include <cstdio>

// The step number, the code offset, the mnemonic with its decoded operands, and the
// evaluation stack as the instruction finds it: its depth in bytes and its top word.
void WriteTraceLine(FILE* out, uint32_t address);

// The mnemonic and operands of the instruction at the address, as the trace shows them.
void DescribeInstruction(uint32_t address, char* text, size_t size);
