// Starts one of the programs as a child process with its standard streams, limits and
// signals arranged as a fault test needs them: closed streams, special files, a file
// size limit, a signal while it waits.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Where a standard stream comes from or goes to: a path (relative to the directory
// the child runs in), or closed.
struct ChildStream {
  const char* path = nullptr;  // nullptr: the descriptor is closed
  int flags = 0;               // open flags (O_RDONLY when 0)
};

struct ChildSpec {
  std::string program;
  std::vector<std::string> args;
  std::string dir;                  // the working directory
  ChildStream in, out, err;
  long fileSizeLimit = -1;          // RLIMIT_FSIZE in bytes, SIGXFSZ ignored; -1 for none
  int stdinPipe = -1;               // when >= 0: standard input is this pipe's read end
};

// The child's pid; it is killed by SIGALRM after 10 seconds, so that a hang fails.
pid_t StartChild(const ChildSpec& child);

// The exit status, 128 + the signal that ended it, or -1 for the deadline.
int WaitChild(pid_t pid);

int RunChild(const ChildSpec& child);
