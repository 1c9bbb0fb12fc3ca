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
#include <stdexcept>

namespace {

[[noreturn]] void StartChild(const Command& command, char* const* argv) {
  if (chdir(command.dir.c_str()) != 0) _exit(127);
  int in = open(command.input.c_str(), O_RDONLY);
  int out = open(command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0 || err < 0) _exit(127);
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  for (int fd : {in, out, err})
    if (fd > 2) close(fd);
  execv(argv[0], argv);
  _exit(127);
}

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  return 128 + WTERMSIG(waitStatus);
}

}  // namespace

ProcessRun RunProcess(const Command& command) {
  std::vector<char*> argv;
  for (const std::string& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) StartChild(command, argv.data());
  int waitStatus = 0;
  rusage usage{};
  while (wait4(pid, &waitStatus, 0, &usage) < 0)
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  ProcessRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKb = usage.ru_maxrss;
  run.status = StatusOf(waitStatus);
  return run;
}

std::vector<std::vector<ProcessRun>> RunAlternately(const std::vector<Command>& commands,
                                                    int rounds) {
  std::vector<std::vector<ProcessRun>> runs;
  for (int round = -1; round < rounds; ++round) {
    std::vector<ProcessRun> thisRound;
    for (const Command& command : commands) thisRound.push_back(RunProcess(command));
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
