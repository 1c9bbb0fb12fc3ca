/*
 * Runs commands through popen and collects their output and status; HaveProgram builds on
 * RunShell, with ShellQuoted keeping the name one word.
 */
#include "tests/support/shell_command.h"

#include <sys/wait.h>

#include <cstdio>

ShellResult RunShell(const std::string& command) {
  ShellResult result;
  // The parentheses make both redirections cover a whole list such as "a; b".
  std::string line = "(" + command + ") 2>&1 </dev/null";
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  int wstatus = pclose(pipe);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // For example, it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool HaveProgram(const std::string& name) {
  return RunShell("command -v " + ShellQuoted(name)).status == 0;
}
