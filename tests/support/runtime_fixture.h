// Runs a piece of code as a whole program run under the runtime, in a scratch
// directory with the console attached to memory, so that fatal cases can be checked.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/scratch_dir.h"

ProgramRun RunPiece(const ScratchDir& dir, const std::function<void()>& piece,
                    const std::string& input = "", const std::vector<std::string>& args = {});

// Reads the device until it has returned 0x1A `ends` times, appending every character
// (the 0x1A included) to `into`.
void ReadUntilEnd(uint16_t dev, std::string& into, int ends = 1);
