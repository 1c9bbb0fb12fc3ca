// One run of `compiler` or `sxload` on an input of bytes, in this process: the program's
// body goes through RunProgram with the console held in memory, inside a scratch
// directory that is emptied and laid out afresh for every run. The fuzz targets and the
// corpus replay test share it, so a failing input behaves the same in both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FuzzRun {
  int status = -1;
  std::string console;  // everything the program wrote to the console
};

// Compiler input: the first byte chooses the command line, the rest is the source
// "PROG.MRV", compiled as `compiler PROG` with
//   bits 0-1: 0 no option, 1 "/L", 2 "/O", 3 "/o"
//   bit 2:    an earlier "PROG.ZRC" is in the directory
//   bit 3:    the debug information is written too (--debug-info PROG.DBG)
// The directory also holds the include files DEFS.MRV and LIB/IO.MRV, and every continue
// prompt is answered "Y". An empty input is an empty source with no option.
FuzzRun RunCompilerInput(const uint8_t* data, size_t size);

// Loader input: the first byte chooses the run, the rest is FUZZ.ZRC.
//   bits 0-2: the base address typed at the prompt, one of 0, 1, 400, 7FC, 7FE, 7FF,
//             800 and FFFF
//   bit 3:    an earlier FUZZ.ASM is in the directory, so the backup is made
FuzzRun RunSxloadInput(const uint8_t* data, size_t size);

// Both programs end every run with status 0 or 1; anything else is a fault.
inline bool EndedWithStatus(const FuzzRun& run) { return run.status == 0 || run.status == 1; }
