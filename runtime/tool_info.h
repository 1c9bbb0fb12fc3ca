// The answers every tool of the tool chain gives to "--help", "-h" and "--version" when
// that is its only argument: they come before the tool's body runs, go to standard
// output and end with status 0. No other argument is taken from the tool's own meaning.
#pragma once

struct ToolInfo {
  const char* name;   // the program's name, as installed
  const char* usage;  // the whole usage text, lines ending in "\n"
};

// The version of the tool chain, the same for every tool.
const char* ToolChainVersion();

// INFO_NOT_ASKED when the arguments did not ask for help or the version; otherwise the
// answer has been written and the result is the exit status: 0, or 1 when standard
// output could not take it (a full disk, a closed pipe).
constexpr int INFO_NOT_ASKED = -1;
int AnswerInfoRequest(int argc, const char* const* argv, const ToolInfo& tool);
