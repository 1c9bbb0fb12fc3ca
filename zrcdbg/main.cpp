// zrcdbg: the debug adapter of ZRC programs, speaking the Debug Adapter Protocol on
// standard input and output. A reader thread takes the framed messages off standard
// input; the main thread handles them and, while the program runs, runs it in slices
// and looks for a message between them.
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "framing/message_stream.h"
#include "runtime/tool_command_line.h"
#include "runtime/tool_info.h"
#include "zrcdbg/adapter.h"

namespace {

constexpr uint64_t SLICE_STEPS = 200'000;

const ToolInfo Zrcdbg = {
    "zrcdbg",
    "Usage: zrcdbg [--stdio]\n"
    "       zrcdbg --help | -h | --version\n"
    "\n"
    "The debug adapter of ZRC programs: an editor (VS Code, or any client of the Debug\n"
    "Adapter Protocol) starts it and speaks the protocol on its standard input and\n"
    "output. The launch request names the program (\"program\": NAME.ZRC) and may give\n"
    "\"debugInfo\" (the file of compiler --debug-info; NAME.dbg by default), \"bindings\"\n"
    "(a bindings file as for zrcrun), \"input\" (the file that getc and getdec read),\n"
    "\"stepLimit\" (instructions, 0 for none), \"stopOnEntry\" and \"unbound\": \"nop\".\n",
};

struct Inbox {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<std::string> messages;
  bool ended = false;
};

void ReadMessages(Inbox& inbox) {
  lsp::MessageReader reader(std::cin);
  std::string body, problem;
  for (;;) {
    lsp::Framing f = reader.Next(body, problem);
    if (f == lsp::Framing::END) break;
    if (f == lsp::Framing::BAD_HEADER) {
      std::fprintf(stderr, "zrcdbg: %s\n", problem.c_str());
      continue;
    }
    std::lock_guard<std::mutex> hold(inbox.lock);
    inbox.messages.push_back(body);
    inbox.arrived.notify_one();
  }
  std::lock_guard<std::mutex> hold(inbox.lock);
  inbox.ended = true;
  inbox.arrived.notify_one();
}

// The next message; while the program runs, only one that has arrived already.
bool NextMessage(Inbox& inbox, bool wait, std::string& body, bool& ended) {
  std::unique_lock<std::mutex> hold(inbox.lock);
  if (wait) inbox.arrived.wait(hold, [&] { return !inbox.messages.empty() || inbox.ended; });
  ended = inbox.messages.empty() && inbox.ended;
  if (inbox.messages.empty()) return false;
  body = std::move(inbox.messages.front());
  inbox.messages.pop_front();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (int status = AnswerInfoRequest(argc, argv, Zrcdbg); status != INFO_NOT_ASKED) return status;
  // "--stdio" names the one transport there is, as editors pass it to adapters.
  if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "--stdio") != 0))
    return RefuseCommandLine(stderr, "zrcdbg", std::string("an unknown argument: ") + argv[argc - 1]);
  std::ios::sync_with_stdio(false);
  Adapter adapter([](const std::string& body) { lsp::WriteMessage(std::cout, body); });
  Inbox inbox;
  std::thread reader(ReadMessages, std::ref(inbox));
  reader.detach();
  std::string body;
  bool ended = false;
  while (!adapter.Done()) {
    if (NextMessage(inbox, !adapter.Running(), body, ended)) {
      adapter.Handle(body);
      continue;
    }
    if (ended) break;
    adapter.RunSlice(SLICE_STEPS);
  }
  std::cout.flush();
  return 0;
}
