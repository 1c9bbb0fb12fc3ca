// Helpers of the runner's tests: hand-made images run on the machine directly, the
// runner's body run in-process on a directory with scripted input, and MERVO programs
// compiled by the real compiler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "zrcrun/machine.h"

// Bytes written as hex pairs with blanks between them: "09 07 46".
std::vector<uint8_t> HexBytes(const std::string& text);
// The bytes as the same text, for messages and comparisons.
std::string HexText(const uint8_t* bytes, uint32_t count);

// The evaluation stack after a run, bottom first, as hex text.
std::string StackText();
// Memory at the address as hex text.
std::string MemoryText(uint32_t address, uint32_t count);

// Loads code at offset 0 (the image also ends in the loader's zero byte) and sets the
// machine at its start.
void LoadCode(const std::string& hex, const MachineLayout& layout = {}, uint64_t stepLimit = 10'000'000);
// Runs code loaded so with the services reset: nothing bound, output and input through
// the streams given.
RunOutcome RunCode(const std::string& hex, const MachineLayout& layout = {},
                   uint64_t stepLimit = 10'000'000);

struct RunnerResult {
  int status = -1;
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
};

// The runner's body in this process, inside dir, with the arguments after "zrcrun".
RunnerResult RunRunner(const ScratchDir& dir, const std::vector<std::string>& args,
                       const std::string& input = "");

// Compiles NAME.MRV in dir with the real compiler (optimised, or with /O); true when it
// compiled without errors.
bool CompileInDir(const ScratchDir& dir, const std::string& name, bool optimise);

// The bindings that the whole-program tests give their programs' routines.
extern const char kStandardRoutines[];  // the MERVO declarations
extern const std::vector<std::string> kStandardBindings;

// One program compiled (optimised or not) and run, and the memory it left.
struct CompiledRun {
  bool compiled = false;
  RunnerResult result;
  std::vector<uint8_t> memory;  // the whole address space at the end
  uint32_t data = 0, globalTop = 0;
  bool stepLimit = false;
};
CompiledRun CompileAndRun(const std::string& source, bool optimise, const std::vector<std::string>& args,
                          const std::string& input);

// A global variable that holds a code address (a string or table), whose value depends
// on the code's layout: the runs are compared by the bytes it points at instead.
struct CodePointer {
  uint32_t offset;  // in the global frame
  uint32_t length;  // bytes compared at the address; 0 when only the word is passed over
};

// The optimised and the plain run agree: status, output, the error without its place,
// and the final global frame, code pointers compared by what they point at.
void ExpectSameResults(const CompiledRun& optimised, const CompiledRun& plain,
                       const std::vector<CodePointer>& pointers);
