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

// True when the arguments asked for help or the version; the answer has been written.
bool AnswerInfoRequest(int argc, const char* const* argv, const ToolInfo& tool);
