// The disassembler's body: its command line, loading the ZRC file with the shared reader
// and writing the listing. It returns the exit status instead of ending the process, so
// that tests run it in-process.
#pragma once

#include <cstdio>

#include "runtime/tool_command_line.h"

enum : int {
  ZRCDIS_LISTED = TOOL_SUCCESS,
  ZRCDIS_BAD_COMMAND = TOOL_FAILURE,  // a bad command line, or the listing could not be written
  ZRCDIS_CANNOT_LOAD = TOOL_FAILURE,  // the file cannot be opened or is no loadable ZRC file
};

// The listing goes to out, messages (one line each) to err.
int ZrcdisMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
