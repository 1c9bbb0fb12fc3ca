// Runs a command line through the shell for the tests that drive outside tools (cmake,
// groff, an editor), with its standard output and standard error together.
#pragma once

#include <string>

struct ShellResult {
  int status = -1;     // the exit status, or 128 + the signal
  std::string output;  // standard output and standard error, interleaved
};

ShellResult RunShell(const std::string& command);

// The text in single quotes for the shell, whatever it holds.
std::string ShellQuoted(const std::string& text);

// True when the shell finds the program on the search path.
bool HaveProgram(const std::string& name);
