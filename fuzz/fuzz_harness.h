// One run of `compiler` or `sxload` on an input of bytes, in this process: the program's
// body goes through RunProgram with the console held in memory, inside a scratch
// directory that is emptied and laid out afresh for every run; and runs of zrcrun's
// machine and of zrcdis, with their results checked. The fuzz targets and the corpus
// replay test share it, so a failing input behaves the same in both.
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
// The directory also holds the include files DEFS.MRV and LIB/IO.MRV, and every continue
// prompt is answered "Y". An empty input is an empty source with no option.
FuzzRun RunCompilerInput(const uint8_t* data, size_t size);

// Loader input: the first byte chooses the run, the rest is FUZZ.ZRC.
//   bits 0-2: the base address typed at the prompt, one of 0, 1, 400, 7FC, 7FE, 7FF,
//             800 and FFFF
//   bit 3:    an earlier FUZZ.ASM is in the directory, so the backup is made
FuzzRun RunSxloadInput(const uint8_t* data, size_t size);

// Runner input: zrcrun's machine on an image and a layout, at most RUNNER_STEP_BOUND
// instructions. Bytes 0-1, 2-3 and 4-5 are the base, the data address and the data size
// (high byte first; the size at most RUNNER_DATA_LIMIT, so that a string service, which
// may read up to 64 KB in one step, stays within a few kilobytes); a layout that cannot
// hold the image gives way to base 0 with the data region right after the image. Byte 6:
//   bit 0:    unbound routines do nothing (else they are errors 11 and 12)
//   bit 1:    the rest is ZRC text, loaded by the reader at the base; else it is the image
//   bits 4-7: turn the table of services that the built-in routines 0 to 127 are bound to
// Standard input of the services is a short fixed text. After the run the machine's
// state must hold its invariants: the error number one of the runner's, the evaluation
// stack, its floor and the call depth within their limits, the frame base and top inside
// the data region, no more steps than the bound. The status is 0 when they hold (the
// console then says how the run ended), else -1 with the one that failed.
constexpr uint64_t RUNNER_STEP_BOUND = 5000;
constexpr uint32_t RUNNER_DATA_LIMIT = 0x1000;
FuzzRun RunZrcrunInput(const uint8_t* data, size_t size);

// Disassembler input: the first byte's bit 0 asks for the records too (--records), the
// rest is FUZZ.ZRC. The listing is read back against the image the reader loads from the
// same text: a head line with the length, every byte of the image on exactly one line in
// order with its value, and a label line for every label an operand names. The status is
// the disassembler's (0 listed, 3 not loadable), or -1 with what the listing got wrong.
FuzzRun RunZrcdisInput(const uint8_t* data, size_t size);

// Both programs end every run with status 0 or 1; anything else is a fault.
inline bool EndedWithStatus(const FuzzRun& run) { return run.status == 0 || run.status == 1; }
