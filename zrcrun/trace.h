// The trace of a run: one line per instruction, written before the instruction runs.
// Lines are gathered in a block and written out when it fills and on FlushTrace.
#pragma once

#include <cstdint>
#include <cstdio>

// The step number, the code offset, the mnemonic with its decoded operands, and the
// evaluation stack as the instruction finds it: its depth in bytes and its top word.
void WriteTraceLine(FILE* out, uint32_t address);
// Writes out the lines gathered so far.
void FlushTrace();

// The mnemonic and operands of the instruction at the address, as the trace shows them.
void DescribeInstruction(uint32_t address, char* text, size_t size);
