// Runs one of the programs on a scripted console inside a scratch directory, either as
// the real executable in a child process or in-process through the runtime, and
// returns everything it left behind.
#pragma once

#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

struct ProgramRun {
  int status = -1;
  std::string console;  // standard output, byte for byte
  std::string errors;   // standard error (executables only)
  FileSet files;        // every file in the directory afterwards
};

// The executable at programPath, started in dir with the arguments and the standard
// input given (a file, so not a terminal).
ProgramRun RunExecutable(const ScratchDir& dir, const std::string& programPath,
                         const std::vector<std::string>& args, const std::string& input);

// As RunExecutable, but as an ordinary user: when the tests run as root, the directory
// is lent to an unprivileged user and the program runs as that user, so that
// permissions bind it.
ProgramRun RunExecutableUnprivileged(const ScratchDir& dir, const std::string& programPath,
                                     const std::vector<std::string>& args,
                                     const std::string& input);

// The body through RunProgram in this process, with the working directory set to dir
// for the run and the console attached to memory.
ProgramRun RunInProcess(const ScratchDir& dir, void (*body)(), const std::string& programName,
                        const std::vector<std::string>& args, const std::string& input);

// Shows control characters and bytes above 0x7E as \r, \n, \t, \xNN, so that a
// mismatch in a transcript can be read.
std::string Visible(const std::string& bytes);
