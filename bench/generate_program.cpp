// Writes one generated MERVO program into a directory: the main file PROG.MRV and its
// include files. Used by the output comparison and by hand.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/program_generator.h"

namespace {

int Usage() {
  std::fputs("usage: generate_program SIZE DIR [SEED [FAULTS]]\n"
             "  SIZE   small, medium, largest or a number of source bytes\n"
             "  DIR    the directory to write PROG.MRV and its include files into\n"
             "  SEED   the seed (default 1): the same size and seed give the same bytes\n"
             "  FAULTS the number of planted compile errors (default 0)\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  size_t bytes = 0;
  if (argc < 3 || argc > 5 || !SourceSizeFromName(argv[1], bytes)) return Usage();
  try {
    uint64_t seed = argc > 3 ? std::stoull(argv[3]) : 1;
    int faults = argc > 4 ? std::stoi(argv[4]) : 0;
    GeneratedProgram program = GenerateProgram(bytes, seed, faults);
    WriteProgram(program, argv[2]);
    std::printf("%s: %zu files, %zu bytes, %zu lines\n", argv[2], program.files.size(),
                program.Bytes(), program.Lines());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "generate_program: %s\n", e.what());
    return 1;
  }
  return 0;
}
