// The trace of a run: one line per instruction, written before the instruction runs.
// Lines are gathered in a block and written out when it fills and on FlushTrace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "zrc/debug_info.h"
#include "zrcrun/machine.h"

// The step number, the code offset, the mnemonic with its decoded operands, and the
// evaluation stack as the instruction finds it: its depth in bytes and its top word.
void WriteTraceLine(FILE* out, uint32_t address);
// With debug information, a line whose instruction starts a statement ends with the
// statement's place (FILE:LINE:COLUMN); nullptr: none. The information must outlast the run.
void SetTraceSourcePlaces(const DebugInfo* info);
// Writes out the lines gathered so far.
void FlushTrace();

// The mnemonic and operands of the instruction at the address, as the trace shows them.
void DescribeInstruction(uint32_t address, char* text, size_t size);

// "zrcrun: runtime error N: NAME[ ROUTINE] at OFFSET", and with debug information the
// source place: " (FILE:LINE:COLUMN, in procedure NAME)".
std::string RuntimeErrorText(const RunOutcome& outcome, const DebugInfo* info);
