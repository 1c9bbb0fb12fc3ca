// A program run as a child process on pipes, for the tests that need the real thing:
// the server program answering as messages arrive, and an editor in headless mode.
// Every wait is bounded, so that a server that hangs fails the test instead.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/lsp/protocol_driver.h"

class ChildProcess {
 public:
  // Starts the program in dir with the arguments; the environment gains the variables given.
  ChildProcess(const std::vector<std::string>& argv, const std::string& dir,
               const std::map<std::string, std::string>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Write(const std::string& bytes);
  void CloseInput();
  // The next framed message on its standard output, or nothing within the time given.
  std::optional<json> ReadMessage(int milliseconds);
  // Its exit status, or -1 when it has not ended within the seconds (it is then killed).
  int Wait(int seconds);
  // What it wrote on standard output that is not yet read as a message.
  const std::string& Output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string output_;
  bool ReadMore(int milliseconds);
};

// Whether a program of that name is found on the search path.
std::optional<std::string> FindProgram(const std::string& name);
