// Runs the disassembler's body in-process inside a scratch directory and returns its
// status, its listing and its messages; and compiles a source there first when asked.
#pragma once

#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

struct ZrcdisRun {
  int status = -1;
  std::string out;  // the listing
  std::string err;  // the messages
};

ZrcdisRun RunZrcdis(const ScratchDir& dir, const std::vector<std::string>& args);

// PROG.MRV with the source, compiled to PROG.ZRC by the compiler's body.
void CompileProgram(const ScratchDir& dir, const std::string& source);

// One listing line in the documented columns: offset, bytes (23 wide), the mnemonic or
// form (8 wide), the operands and comment.
std::string Row(const std::string& offset, const std::string& bytes, const std::string& form,
                const std::string& operands = "");
