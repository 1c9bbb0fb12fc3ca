// The runner's body: the options and bindings are read, the program is loaded with the
// shared reader and laid out in the address space, run, and its end reported.
#include "zrcrun/zrcrun_main.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "zrc/zrc_file.h"
#include "zrcrun/machine.h"
#include "zrcrun/options.h"
#include "zrcrun/services.h"
#include "zrcrun/trace.h"

// The extern declaration in zrcrun_main.h gives this array external linkage; a const at namespace
// scope would otherwise be local to this file. Defaults and exit codes are plain text here and
// must be changed by hand along with the code.
const char ZRCRUN_USAGE[] =
    "Usage: zrcrun [options] NAME[.ZRC]\n"
    "Runs a ZRC program on the host and exits with 0 at its end, 2 after a runtime error,\n"
    "and 1 for a bad command line, a file that cannot be loaded or standard output that\n"
    "cannot be written.\n"
    "\n"
    "  -C DIR                             change to DIR first\n"
    "  --intr N=SERVICE[,N=SERVICE...]    bind built-in routines 0 to 127 (repeatable)\n"
    "  --ext HHHH=SERVICE[,...]           bind fixed addresses (repeatable)\n"
    "  --bindings FILE                    lines \"intr 8 putc\", \"ext 1000 nop\", # comments\n"
    "  --unbound nop                      unbound routines do nothing (for testing)\n"
    "  --steps N                          stop after N instructions (default 10000000,\n"
    "                                     0 for no limit)\n"
    "  --base HHHH                        load address of the code image (default 0100)\n"
    "  --data HHHH                        address of the data region (default 8000)\n"
    "  --data-size HHHH                   bytes of the data region (default 8000)\n"
    "  --trace                            one line per instruction on standard error\n"
    "  --dump                             the global frame at the end, on standard error\n"
    "  --peek HHHH:LEN                    LEN bytes of memory at the end (repeatable)\n"
    "  --help, --version                  this text; the version (anywhere)\n"
    "\n"
    "Services: nop putc putdec puthex puts putpacked putreal newline getc getdec\n"
    "discard:N. Service output goes to standard output.\n";

namespace {

// Filled by Load and then handed to ResetMachine. Load also passes it to ZrcFailureText when
// reading fails.
ZrcImage LoadedImage;

constexpr int BYTES_PER_LINE = 16;
constexpr uint32_t RESULT_SLOT_BYTES = 5;

// Lines of 16 bytes, each after its address; unmapped bytes show as "--".
void ShowMemory(FILE* err, uint32_t address, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t a = address + i;
    // The line feed comes before every address but the first, and the last line is closed after
    // the loop. Twenty bytes from 8000 give a full line at 8000 and four bytes at 8010.
    if (i % BYTES_PER_LINE == 0) std::fprintf(err, "%s%04X:", i > 0 ? "\n" : "", a);
    // Mapping is checked byte by byte, so a range that is only partly mapped still shows the bytes
    // it has.
    if (MachineMapped(a, 1)) std::fprintf(err, " %02X", Machine.memory[a]);
    else std::fputs(" --", err);
  }
  std::fputc('\n', err);
}

// The global frame reaches as far as the main program's ENTER made it, and always holds
// the result slot.
void ShowGlobalFrame(FILE* err) {
  // The result slot sets the least length: with data at 8000 and globalTop at 8003, end becomes
  // 8005.
  uint32_t end = std::max(Machine.globalTop, Machine.data + RESULT_SLOT_BYTES);
  // Applied last so that the region's size wins over the slot: a region of 3 bytes ends at 8003.
  // End never falls below data, so the length cannot wrap, and an empty region shows the heading
  // alone.
  end = std::min(end, Machine.data + Machine.dataSize);
  uint32_t length = end - Machine.data;
  std::fprintf(err, "global frame at %04X, %" PRIu32 " bytes:\n", Machine.data, length);
  if (length > 0) ShowMemory(err, Machine.data, length);
}

// The routine is added only for the two unbound errors, in decimal for INTR and hexadecimal for
// CALLX, matching how --intr and --ext take it. The step is read from Machine, so this must run
// before the machine is reset.
void ReportError(FILE* err, const RunOutcome& outcome) {
  std::fprintf(err, "zrcrun: runtime error %u: %s", outcome.error, RunErrorName(outcome.error));
  if (outcome.error == RUN_UNBOUND_INTR) std::fprintf(err, " %u", outcome.routine);
  if (outcome.error == RUN_UNBOUND_CALLX) std::fprintf(err, " %04X", outcome.routine);
  std::fprintf(err, " at %04X (step %" PRIu64 ")\n", outcome.offset, Machine.steps);
}

// Prints its own message on failure, so the caller only has to return the exit code.
bool Load(const RunOptions& options, FILE* err) {
  ZrcResult result = ReadZrcFile(options.program, static_cast<uint16_t>(options.layout.base), LoadedImage);
  if (result != ZRC_OK) {
    std::fprintf(err, "zrcrun: %s\n", ZrcFailureText(options.program, result, LoadedImage).c_str());
    return false;
  }
  // The layout can be checked only after reading, because it depends on the image's length. A null
  // result means there is no problem.
  if (const char* problem = LayoutProblem(options.layout, LoadedImage.length)) {
    std::fputs(FailureLine("zrcrun", ZrcFileName(options.program), "cannot load", problem).c_str(), err);
    return false;
  }
  return true;
}

}  // namespace

// The steps depend on their order: services are reset, options parsed, the image loaded and the
// machine reset before the run; afterwards the output is flushed and the trace written before
// anything is reported.
int ZrcrunMain(int argc, const char* const* argv, const ZrcrunStreams& io) {
  RunOptions options;
  ResetServices(io.in, io.out, nullptr);
  if (!ParseCommandLine(argc, argv, options, io.err)) return ZRCRUN_BAD_COMMAND;
  if (!Load(options, io.err)) return ZRCRUN_NOT_LOADED;
  // Lets gathered trace lines appear before the program waits for input.
  if (options.trace) Services.beforeRead = FlushTrace;
  ResetMachine(LoadedImage, options.layout, options.stepLimit);
  // A null stream runs the program without a trace.
  RunOutcome outcome = RunMachine(options.trace ? io.err : nullptr);
  // A successful flush need not clear errno, so an old value could be taken for the reason of an
  // output failure.
  errno = 0;
  std::fflush(io.out);
  // Saved at once, because the writes that follow may change errno.
  int outputError = errno;
  // The trace shares the error stream with the report, so its last lines must go out first.
  FlushTrace();
  if (outcome.end == RunEnd::ERROR) ReportError(io.err, outcome);
  if (options.dump) ShowGlobalFrame(io.err);
  for (const MemoryPeek& peek : options.peeks) ShowMemory(io.err, peek.address, peek.length);
  std::fflush(io.err);
  // The stream's error flag stays set, so this also catches a write that failed during the run;
  // the reason is then empty if the final flush left errno at 0. An output failure decides the
  // exit code even after a runtime error, which has already been reported.
  if (std::ferror(io.out)) {
    std::fputs(FailureLine("zrcrun", "standard output", "cannot write",
                           outputError != 0 ? std::strerror(outputError) : "")
                   .c_str(),
               io.err);
    return ZRCRUN_OUTPUT_FAILED;
  }
  return outcome.end == RunEnd::ERROR ? ZRCRUN_RUNTIME_ERROR : ZRCRUN_END;
}
