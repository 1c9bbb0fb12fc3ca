/*
 * Runs a program in a forked child whose directory, streams, rights and limits are set before
 * `execv`, and turns the way it ended into one number. `StartChild` and `WaitChild` are the two
 * halves of `RunChild`, and each started child needs one wait. Under root the child can run as
 * `UNPRIVILEGED_ID`; its files are handed over beforehand with `LendToUnprivileged`, and
 * `UnprivilegedReach` tells whether that user can execute the program.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

namespace {

constexpr unsigned DEADLINE_SECONDS = 10;

// Opened above the standard descriptors first, so that none takes another's place.
void ArrangeStreams(const ChildSpec& child) {
  const ChildStream streams[3] = {child.in, child.out, child.err};
  int opened[3] = {-1, -1, -1};
  for (int fd = 0; fd < 3; ++fd) {
    int pipeEnd = fd == 0 ? child.stdinPipe : fd == 1 ? child.stdoutPipe : -1;
    if (pipeEnd >= 0) {
      // `F_DUPFD` gives the lowest free descriptor from 10 up, clear of 0 to 2.
      opened[fd] = fcntl(pipeEnd, F_DUPFD, 10);
      continue;
    }
    if (streams[fd].path == nullptr) continue;
    int raw = open(streams[fd].path, streams[fd].flags, 0644);
    opened[fd] = raw < 0 ? -1 : fcntl(raw, F_DUPFD, 10);
    if (opened[fd] < 0) _exit(127);
  }
  for (int fd = 0; fd < 3; ++fd) {
    // A stream with neither pipe nor path stays closed in the program.
    close(fd);
    if (opened[fd] >= 0 && dup2(opened[fd], fd) != fd) _exit(127);
  }
}

// Groups first, then the group, then the user: after setuid nothing else may change.
void DropPrivileges() {
  if (geteuid() != 0) return;
  if (setgroups(0, nullptr) != 0 || setgid(UNPRIVILEGED_ID) != 0 || setuid(UNPRIVILEGED_ID) != 0)
    _exit(126);
}

}  // namespace

// An entry that the user owns already is left alone: a change of owner would clear its
// set-ID bits.
void Lend(const std::string& path) {
  struct stat info;
  // `lstat` and `lchown` act on a symbolic link itself, not on its target.
  if (lstat(path.c_str(), &info) == 0 && info.st_uid == UNPRIVILEGED_ID && info.st_gid == UNPRIVILEGED_ID)
    return;
  if (lchown(path.c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID) != 0) throw std::runtime_error("lchown failed");
}

std::string UnprivilegedReach(const std::string& program) {
  if (geteuid() != 0) return "";
  pid_t pid = fork();
  if (pid < 0) return "fork failed";
  // Tried in a child because the rights given up cannot be regained.
  if (pid == 0) {
    DropPrivileges();
    _exit(access(program.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) return "";
  return "the unprivileged user " + std::to_string(UNPRIVILEGED_ID) + " cannot run " + program +
         " (a directory on its path is closed to it): build the tree where every user may read";
}

void LendToUnprivileged(const std::string& dir) {
  if (geteuid() != 0) return;
  Lend(dir);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) Lend(entry.path());
}

pid_t StartChild(const ChildSpec& child) {
  std::vector<std::string> store = {child.program};
  store.insert(store.end(), child.args.begin(), child.args.end());
  std::vector<char*> argv;
  for (auto& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(child.dir.c_str()) != 0) _exit(127);
    // Before the drop, so files are opened with the caller's rights.
    ArrangeStreams(child);
    if (child.unprivileged) DropPrivileges();
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGPIPE, SIG_DFL);  // as a shell starts a program, whatever the tests ignore
    if (child.ignoredSignal != 0) signal(child.ignoredSignal, SIG_IGN);
    if (child.fileSizeLimit >= 0) {
      // With the signal ignored, a write beyond the limit fails with `EFBIG` instead of killing
      // the program.
      if (!child.fileSizeSignal) signal(SIGXFSZ, SIG_IGN);
      rlimit limit = {static_cast<rlim_t>(child.fileSizeLimit),
                      static_cast<rlim_t>(child.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // A pending alarm survives `execv`, so it also stops a program that hangs.
    alarm(DEADLINE_SECONDS);
    execv(child.program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Gives the exit status, -1 after the deadline's `SIGALRM`, or 128 plus the signal: 137 for
// `SIGKILL`, which is 9.
int WaitChild(pid_t pid) {
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WTERMSIG(wstatus) == SIGALRM) return -1;
  return 128 + WTERMSIG(wstatus);
}

int RunChild(const ChildSpec& child) { return WaitChild(StartChild(child)); }
