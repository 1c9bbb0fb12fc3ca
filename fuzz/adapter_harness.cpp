// The adapter's fuzz runs. The program and its debug information are written once per
// process to a directory of their own; every run starts a fresh adapter on them.
#include "fuzz/adapter_harness.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "framing/message_stream.h"
#include "zrcdbg/adapter.h"

namespace {

// int Total; func Fact(N); int N; begin if N <= 1 then return 1; return N * Fact(N - 1)
// end; begin Total:= Fact(5); Total:= [1, 2, 3] end, as the compiler writes it.
constexpr char PROGRAM_ZRC[] =
    "\r\n;000007*000007*0000\r\n;0003090280421608*0000423C0106\r\n"
    "^00098080420E0522*0003810F3C0106\r\n^00010907460522*0003813C0507*0000\r\n"
    ";0029010002000300\r\n;002F\r\n^00270B*00293C0506$";
constexpr char PROGRAM_DBG[] =
    "MERVO-DEBUG 1\ndir .\nfile FZ.MRV\nproc FACT 0003 001C 2 2 frame int 1 -\n"
    "var 0 N 2 0000 int param\nvar - TOTAL 0 0005 int local\ndata 0029 002F itable\n"
    "L 0005 4 5\nL 000B 4 20\nL 000F 5 5\nL 001E 8 3\nL 0026 9 3\n";

constexpr int SLICES_PER_MESSAGE = 50;
constexpr uint64_t SLICE_STEPS = 1000;

const std::string& ProgramDirectory() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "mervo-fuzz-dap-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    for (auto [name, text] : {std::pair{"FZ.ZRC", PROGRAM_ZRC}, std::pair{"FZ.DBG", PROGRAM_DBG}}) {
      FILE* f = std::fopen((pattern + "/" + name).c_str(), "wb");
      if (f == nullptr) throw std::runtime_error("cannot write the fuzz program");
      std::fputs(text, f);
      std::fclose(f);
    }
    return pattern;
  }();
  return dir;
}

std::string Framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

size_t RunAdapterInput(const uint8_t* data, size_t size) {
  size_t sent = 0;
  Adapter adapter([&sent](const std::string&) { ++sent; });
  const std::string& dir = ProgramDirectory();
  std::string start = Framed(R"({"seq":1,"type":"request","command":"initialize","arguments":{}})") +
                      Framed(R"({"seq":2,"type":"request","command":"launch","arguments":{"program":")" + dir +
                             R"(/FZ.ZRC","stepLimit":20000,"stopOnEntry":true}})") +
                      Framed(R"({"seq":3,"type":"request","command":"configurationDone"})");
  std::istringstream in(start + std::string(reinterpret_cast<const char*>(data), size));
  lsp::MessageReader reader(in);
  std::string body, problem;
  for (lsp::Framing f; (f = reader.Next(body, problem)) != lsp::Framing::END && !adapter.Done();) {
    if (f != lsp::Framing::MESSAGE) continue;
    adapter.Handle(body);
    for (int i = 0; i < SLICES_PER_MESSAGE && adapter.Running(); ++i) adapter.RunSlice(SLICE_STEPS);
  }
  return sent;
}
