// The server on the process's standard input and output: input read in blocks of
// whatever has arrived, output written through after every message.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <istream>
#include <ostream>
#include <streambuf>

#include "lsp/server.h"

namespace lsp {

namespace {

// Reads a file descriptor with one system call per block; a read returns what has
// arrived, so a message is handled as soon as it is complete.
class DescriptorInput : public std::streambuf {
 public:
  explicit DescriptorInput(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t got;
    do got = read(fd_, buffer_, sizeof buffer_);
    while (got < 0 && errno == EINTR);
    if (got <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
  }
  // Whether a read would return at once: something has arrived (or the input ended).
  std::streamsize showmanyc() override {
    pollfd ready = {fd_, POLLIN, 0};
    return poll(&ready, 1, 0) > 0 ? 1 : 0;
  }

 private:
  int fd_;
  char buffer_[65536];
};

// Writes a file descriptor; a message is written whole when the stream is flushed.
class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

 protected:
  int_type overflow(int_type c) override {
    if (!WriteOut()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return WriteOut() ? 0 : -1; }

 private:
  int fd_;
  char buffer_[65536];

  bool WriteOut() {
    for (char* from = pbase(); from < pptr();) {
      ssize_t put = write(fd_, from, static_cast<size_t>(pptr() - from));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      from += put;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return true;
  }
};

}  // namespace

int RunServerOnStandardStreams(Analyzer& analyzer) {
  // A client that goes away makes the writes fail and the server end, not a signal.
  signal(SIGPIPE, SIG_IGN);
  DescriptorInput input(STDIN_FILENO);
  DescriptorOutput output(STDOUT_FILENO);
  std::istream in(&input);
  std::ostream out(&output);
  return RunServer(in, out, analyzer);
}

}  // namespace lsp
