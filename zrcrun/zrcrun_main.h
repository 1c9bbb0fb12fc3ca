// The body of the runner: command line, loading, the run, the report and what is shown
// at the end. It reads and writes only the streams it is given.
#pragma once

#include <cstdio>

#include "runtime/tool_command_line.h"

enum : int {
  ZRCRUN_END = TOOL_SUCCESS,                   // the program ended (EXIT, or RET of the main program)
  ZRCRUN_BAD_COMMAND = TOOL_FAILURE,           // a bad command line or bindings file
  ZRCRUN_RUNTIME_ERROR = TOOL_PROGRAM_FAILED,  // the run stopped at a runtime error
  ZRCRUN_NOT_LOADED = TOOL_FAILURE,            // the file could not be loaded
  ZRCRUN_OUTPUT_FAILED = TOOL_FAILURE,         // standard output could not be written
};

struct ZrcrunStreams {
  FILE* in;   // what getc and getdec read
  FILE* out;  // what the services write
  FILE* err;  // messages, the trace, the dump and the peeks
};

// The usage text that --help writes.
extern const char ZRCRUN_USAGE[];

int ZrcrunMain(int argc, const char* const* argv, const ZrcrunStreams& io);
