// The answers every tool of the tool chain gives to "--help", "-h" and "--version": they
// come before the tool's body runs, go to standard output and end with status 0. The
// console programs (compiler, sxload) take them only as their one argument, since their
// command tail gives every other argument its meaning; the host tools (zrcdis, zrcrun,
// mervo-lsp) take them in any position.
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

// The same for the host tools: the first "--help", "-h" or "--version" among the
// arguments before "--" is answered, whatever the others are.
int AnswerInfoRequestAnywhere(int argc, const char* const* argv, const ToolInfo& tool);
