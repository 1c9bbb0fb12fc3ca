// The command line of the runner and its bindings file. Bindings go straight into the
// services' tables; everything else is gathered in the options.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zrcrun/machine.h"

constexpr uint64_t DEFAULT_STEP_LIMIT = 10'000'000;

struct MemoryPeek {
  uint32_t address;
  uint32_t length;
};

struct RunOptions {
  std::string program;  // NAME or NAME.ZRC as given
  MachineLayout layout;
  uint64_t stepLimit = DEFAULT_STEP_LIMIT;  // NO_STEP_LIMIT for --steps 0
  bool trace = false;
  bool dump = false;
  std::vector<MemoryPeek> peeks;
};

// Reads the arguments after the program's name. On a bad command line writes one line
// saying why to err and returns false.
bool ParseCommandLine(int argc, const char* const* argv, RunOptions& options, FILE* err);

// Lines "intr N SERVICE" and "ext HHHH SERVICE"; "#" starts a comment. Only a regular
// file of at most BINDINGS_FILE_LIMIT bytes is read, and a line holds at most
// BINDINGS_LINE_LIMIT bytes. False after a message on err when the file cannot be read,
// is too large, or a line is too long or not a binding.
constexpr size_t BINDINGS_FILE_LIMIT = 1 << 20;
constexpr size_t BINDINGS_LINE_LIMIT = 4096;
bool ReadBindingsFile(const std::string& path, FILE* err);
