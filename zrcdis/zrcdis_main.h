// The disassembler's body: its command line, loading the ZRC file with the shared reader
// and writing the listing. It returns the exit status instead of ending the process, so
// that tests run it in-process.
#pragma once

#include <cstdio>

enum : int {
  ZRCDIS_LISTED = 0,
  ZRCDIS_BAD_COMMAND = 1,  // a bad command line, or the listing could not be written
  ZRCDIS_CANNOT_LOAD = 3,  // the file cannot be opened or is no loadable ZRC file
};

// The listing goes to out, messages (one line each) to err.
int ZrcdisMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
