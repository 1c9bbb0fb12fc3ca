// Whole-process runs: fork, set up the child's directory and standard streams, exec,
// and wait4 for the exit status and the resource usage of exactly that child.
#include "bench/process_timing.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <stdexcept>

namespace {

// Runs in the forked child and ends in execv or _exit. _exit leaves out the exit handlers and the
// flushing of stdio buffers copied from the parent, which would otherwise write the parent's
// pending output a second time. Every failure to start gives status 127.
[[noreturn]] void StartChild(const Command& command, char* const* argv) {
  // The directory changes first, so that relative input, output and program paths are resolved
  // against it.
  if (chdir(command.dir.c_str()) != 0) _exit(127);
  int in = open(command.input.c_str(), O_RDONLY);
  int out = open(command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0 || err < 0) _exit(127);
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  // A descriptor of 2 or below is itself one of the standard streams by now and must stay open.
  for (int fd : {in, out, err})
    if (fd > 2) close(fd);
  execv(argv[0], argv);
  // Reached only when execv fails, since on success it does not return.
  _exit(127);
}

// A process ended by signal 9 gives 137. wait4 is called without options, so the child has either
// exited or been ended by a signal.
int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  return 128 + WTERMSIG(waitStatus);
}

}  // namespace

// The steps before the clock starts are kept out of the time: old outputs are removed and argv is
// built from pointers into the command's own strings, which outlive the call. A program that
// cannot be started is no exception but a run with status 127.
ProcessRun RunProcess(const Command& command) {
  // The result is ignored, so a file that does not exist yet is no error.
  for (const std::string& name : command.removeFirst) unlink((command.dir + "/" + name).c_str());
  std::vector<char*> argv;
  for (const std::string& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) StartChild(command, argv.data());
  int waitStatus = 0;
  rusage usage{};
  // A signal arriving in the parent can interrupt the wait; the child is still running then, so
  // the wait is repeated.
  while (wait4(pid, &waitStatus, 0, &usage) < 0)
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  ProcessRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKb = usage.ru_maxrss;
  run.status = StatusOf(waitStatus);
  return run;
}

// ---- The launcher's helper: requests and answers over two pipes ----

namespace {

// write may take fewer bytes than asked for, so the rest is offered again until nothing is left.
bool WriteBytes(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The counterpart of WriteBytes. A read of 0 bytes means the other end has been closed, which is
// how the helper learns that it should stop.
bool ReadBytes(int fd, void* data, size_t size) {
  char* at = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The length goes ahead as four bytes in the machine's own order, which suits two processes forked
// from one program.
bool WriteString(int fd, const std::string& text) {
  uint32_t size = static_cast<uint32_t>(text.size());
  return WriteBytes(fd, &size, sizeof size) && WriteBytes(fd, text.data(), text.size());
}

bool ReadString(int fd, std::string& text) {
  uint32_t size = 0;
  if (!ReadBytes(fd, &size, sizeof size)) return false;
  text.resize(size);
  return ReadBytes(fd, text.data(), size);
}

// A request: the number of arguments, the arguments, dir, input and output, then the
// number of files to remove first and their names.
bool WriteCommand(int fd, const Command& command) {
  // Field order here and in ReadCommand must stay the same, as nothing in the stream marks the
  // fields. After a failed write the remaining ones are passed over.
  uint32_t count = static_cast<uint32_t>(command.argv.size());
  bool ok = WriteBytes(fd, &count, sizeof count);
  for (const std::string& arg : command.argv) ok = ok && WriteString(fd, arg);
  ok = ok && WriteString(fd, command.dir) && WriteString(fd, command.input) &&
       WriteString(fd, command.output);
  uint32_t removals = static_cast<uint32_t>(command.removeFirst.size());
  ok = ok && WriteBytes(fd, &removals, sizeof removals);
  for (const std::string& name : command.removeFirst) ok = ok && WriteString(fd, name);
  return ok;
}

bool ReadCommand(int fd, Command& command) {
  uint32_t count = 0;
  if (!ReadBytes(fd, &count, sizeof count)) return false;
  command.argv.assign(count, "");
  bool ok = true;
  for (std::string& arg : command.argv) ok = ok && ReadString(fd, arg);
  ok = ok && ReadString(fd, command.dir) && ReadString(fd, command.input) &&
       ReadString(fd, command.output);
  uint32_t removals = 0;
  ok = ok && ReadBytes(fd, &removals, sizeof removals);
  // When an earlier read failed, the count is not used and the list stays empty.
  command.removeFirst.assign(ok ? removals : 0, "");
  for (std::string& name : command.removeFirst) ok = ok && ReadString(fd, name);
  return ok;
}

// The helper's loop: one answer per request, until the request pipe closes. ReadCommand replaces
// every field, so the command can be reused.
[[noreturn]] void ServeRequests(int in, int out) {
  Command command;
  while (ReadCommand(in, command)) {
    ProcessRun run;
    try {
      run = RunProcess(command);
    } catch (const std::exception&) {
      // An exception cannot cross the pipe; Launcher::Run turns this status into one again.
      run.status = -1;
    }
    // The raw bytes of the struct are sent, so ProcessRun must keep to plain values without
    // pointers or strings.
    if (!WriteBytes(out, &run, sizeof run)) break;
  }
  _exit(0);
}

}  // namespace

Launcher::Launcher() {
  int requests[2], answers[2];
  if (pipe(requests) != 0 || pipe(answers) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // While the helper held its own copy of this write end, its reads would not see the end of the
    // requests, and the destructor would wait for ever.
    close(requests[1]);
    close(answers[0]);
    ServeRequests(requests[0], answers[1]);
  }
  close(requests[0]);
  close(answers[1]);
  toHelper_ = requests[1];
  fromHelper_ = answers[0];
  helper_ = pid;
}

// Closing the request pipe ends the helper's loop, so it must come before the wait that collects
// the helper.
Launcher::~Launcher() {
  close(toHelper_);
  close(fromHelper_);
  waitpid(helper_, nullptr, 0);
}

ProcessRun Launcher::Run(const Command& command) {
  ProcessRun run;
  if (!WriteCommand(toHelper_, command) || !ReadBytes(fromHelper_, &run, sizeof run))
    throw std::runtime_error("the launcher's helper process has gone");
  if (run.status < 0) throw std::runtime_error("fork or wait4 failed in the launcher's helper");
  return run;
}

// Round -1 is the warm-up: with 3 rounds each command runs four times and three results are kept.
std::vector<std::vector<ProcessRun>> RunAlternately(Launcher& launcher,
                                                    const std::vector<Command>& commands,
                                                    int rounds) {
  std::vector<std::vector<ProcessRun>> runs;
  for (int round = -1; round < rounds; ++round) {
    std::vector<ProcessRun> thisRound;
    for (const Command& command : commands) thisRound.push_back(launcher.Run(command));
    if (round >= 0) runs.push_back(std::move(thisRound));
  }
  return runs;
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  double at = q * static_cast<double>(values.size() - 1);
  size_t low = static_cast<size_t>(at);
  size_t high = std::min(low + 1, values.size() - 1);
  double fraction = at - static_cast<double>(low);
  return values[low] + (values[high] - values[low]) * fraction;
}
