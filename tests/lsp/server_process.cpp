/*
 * Starts a program with its standard input and output on two pipes, and gathers what it writes in
 * one buffer from which framed messages are cut. Each read is preceded by a poll and appends to
 * that buffer, so a message may arrive in pieces. Closing the input comes before the final wait,
 * since a program that reads to the end of its input ends only then.
 */
#include "tests/lsp/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& dir,
                           const std::map<std::string, std::string>& environment) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
  // Otherwise a write to a child that has ended would kill the test process; ignored, the signal
  // leaves write to fail and Write to return false.
  signal(SIGPIPE, SIG_IGN);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    // A copy of the write end left open in the child would keep it from seeing the end of its
    // input.
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, and a relative args[0] is resolved from dir, as the directory
    // changes first.
    if (chdir(dir.c_str()) == 0) execv(args[0], args.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  in_ = toChild[1];
  out_ = fromChild[0];
}

ChildProcess::~ChildProcess() {
  CloseInput();
  if (out_ >= 0) close(out_);
  if (pid_ > 0) Wait(10);
}

bool ChildProcess::Write(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t put = write(in_, bytes.data() + done, bytes.size() - done);
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

void ChildProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

bool ChildProcess::ReadMore(int milliseconds) {
  pollfd ready = {out_, POLLIN, 0};
  if (poll(&ready, 1, milliseconds) <= 0) return false;
  char block[65536];
  ssize_t got = read(out_, block, sizeof block);
  if (got <= 0) return false;
  output_.append(block, static_cast<size_t>(got));
  return true;
}

// The deadline is fixed once, so bytes trickling in do not extend it. An incomplete message stays
// in the buffer for the next call.
std::optional<json> ChildProcess::ReadMessage(int milliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (true) {
    size_t end = output_.find("\r\n\r\n");
    if (end != std::string::npos && output_.rfind("Content-Length: ", 0) == 0) {
      size_t length = std::stoul(output_.substr(16, end - 16));
      if (output_.size() >= end + 4 + length) {
        json message = json::parse(output_.substr(end + 4, length));
        output_.erase(0, end + 4 + length);
        return message;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadMore(static_cast<int>(left.count()))) return std::nullopt;
  }
}

// Tries 100 times a second, so 10 seconds are 1000 tries. A child ended by signal 9 gives 137.
// Once it is reaped, pid_ is -1 and a later call returns -1 at once.
int ChildProcess::Wait(int seconds) {
  if (pid_ <= 0) return -1;
  int status = 0;
  for (int tries = 0; tries < seconds * 100; ++tries) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return -1;
}

// Empty entries are skipped: with "/a::/b" only /a and /b are tried, in that order.
std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = dir + "/" + name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return std::nullopt;
}
