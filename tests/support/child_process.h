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
  bool fileSizeSignal = false;      // with a file size limit: SIGXFSZ keeps its default action
  int stdinPipe = -1;               // when >= 0: standard input is this pipe's read end
  int stdoutPipe = -1;              // when >= 0: standard output is this pipe's write end
  int ignoredSignal = 0;            // when not 0: the child starts with this signal ignored
  bool unprivileged = false;        // started by root: runs as UNPRIVILEGED_ID instead
};

// The user and group that an unprivileged child runs as when the tests run as root, so
// that permissions bind it as they bind an ordinary user.
constexpr unsigned UNPRIVILEGED_ID = 65534;

// Why the unprivileged user cannot run the program (a directory on its path is closed to
// it), or "" when it can or the tests do not run as root.
std::string UnprivilegedReach(const std::string& program);
// Skips the test, saying why, when the unprivileged user cannot run the program.
#define SKIP_UNLESS_UNPRIVILEGED_REACH(program)                              \
  if (std::string why = UnprivilegedReach(program); !why.empty()) GTEST_SKIP() << why

// When the tests run as root, gives the directory and everything in it to
// UNPRIVILEGED_ID, so that an unprivileged child may work in it. Otherwise nothing.
void LendToUnprivileged(const std::string& dir);

// The child's pid; it is killed by SIGALRM after 10 seconds, so that a hang fails. It
// writes no core file.
pid_t StartChild(const ChildSpec& child);

// The exit status, 128 + the signal that ended it, or -1 for the deadline.
int WaitChild(pid_t pid);

int RunChild(const ChildSpec& child);
