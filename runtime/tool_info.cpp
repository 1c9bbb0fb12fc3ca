// Help and version answers shared by every tool.
#include "runtime/tool_info.h"

#include <cstdio>
#include <cstring>

#ifndef MERVO_VERSION
// Stands in when the build defines no version of its own.
#define MERVO_VERSION "unknown"
#endif

// Recognises a request for help or the version, writes the answer to standard output and turns the
// outcome into an exit status; the any-position form hands its arguments one by one to the
// single-argument form.
const char* ToolChainVersion() { return MERVO_VERSION; }

int AnswerInfoRequest(int argc, const char* const* argv, const ToolInfo& tool) {
  if (argc != 2) return INFO_NOT_ASKED;
  const char* arg = argv[1];
  if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
    std::fputs(tool.usage, stdout);
  } else if (std::strcmp(arg, "--version") == 0) {
    std::printf("%s (MERVO tool chain) %s\n", tool.name, ToolChainVersion());
  } else {
    return INFO_NOT_ASKED;
  }
  // Output is buffered, so a full disk may show only at the flush; ferror adds an earlier failed
  // write.
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  return failed ? 1 : 0;
}

int AnswerInfoRequestAnywhere(int argc, const char* const* argv, const ToolInfo& tool) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    // A command line of two entries passes the argc test above.
    const char* pair[] = {argv[0], argv[i]};
    int status = AnswerInfoRequest(2, pair, tool);
    if (status != INFO_NOT_ASKED) return status;
  }
  return INFO_NOT_ASKED;
}
