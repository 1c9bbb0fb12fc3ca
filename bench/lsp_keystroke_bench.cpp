// A keystroke in a generated 2,000-line program, answered by the language server with
// the compiler's analysis: the incremental change applied, the program with its
// include files (read from disk beside it) compiled again, and the diagnostics
// published: cmake --build build --target lsp_keystroke_bench.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "bench/program_generator.h"
#include "lsp/server.h"

namespace {

constexpr int LINES = 2000;

std::string Notification(const std::string& method, const std::string& params) {
  return R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + "}";
}

std::string JsonString(const std::string& text) {
  std::string escaped = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    if (c == '\n') escaped += "\\n";
    else if (c == '\r') escaped += "\\r";
    else if (c == '\t') escaped += "\\t";
    else if (static_cast<unsigned char>(c) < 0x20) escaped += ' ';
    else escaped += c;
  }
  return escaped + "\"";
}

// A generated program of about LINES lines, written into a fresh directory.
GeneratedProgram ProgramOfLines(int faults, const std::string& dir) {
  size_t bytes = 40000;
  GeneratedProgram program = GenerateProgram(bytes, 1, faults);
  bytes = bytes * LINES / program.Lines();
  program = GenerateProgram(bytes, 1, faults);
  WriteProgram(program, dir);
  return program;
}

// A blank typed at the start of a line in the middle of the main file and taken back
// at the next keystroke: every change compiles the whole program again.
void KeystrokeWithTheCompiler(benchmark::State& state) {
  char pattern[] = "/tmp/mervo-lsp-bench-XXXXXX";
  std::string dir = mkdtemp(pattern);
  GeneratedProgram program = ProgramOfLines(static_cast<int>(state.range(0)), dir);
  std::unique_ptr<lsp::Analyzer> analyzer = lsp::MakeAnalyzer();
  std::ostringstream out;
  lsp::Server server(out, *analyzer);
  server.Handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
  const std::string uri = "file://" + dir + "/" + program.files.front().name;
  const std::string& text = program.files.front().text;
  server.Handle(Notification("textDocument/didOpen", R"({"textDocument":{"uri":")" + uri +
                                                         R"(","languageId":"mervo","version":1,"text":)" +
                                                         JsonString(text) + "}}"));
  size_t mainLines = 0;
  for (char c : text) mainLines += c == '\n';
  std::string line = std::to_string(mainLines / 2);
  int version = 1;
  for (auto _ : state) {
    out.str("");
    ++version;
    bool typing = version % 2 == 0;
    std::string end = typing ? "0" : "1";
    server.Handle(Notification(
        "textDocument/didChange",
        R"({"textDocument":{"uri":")" + uri + R"(","version":)" + std::to_string(version) +
            R"(},"contentChanges":[{"range":{"start":{"line":)" + line + R"(,"character":0},)"
            R"("end":{"line":)" + line + R"(,"character":)" + end + R"(}},"text":")" +
            (typing ? " " : "") + "\"}]}"));
    benchmark::DoNotOptimize(out.str().size());
  }
  // The diagnostics of the last answer, by their source field.
  std::string answer = out.str();
  size_t diagnostics = 0;
  for (size_t at = answer.find("\"mervo\""); at != std::string::npos; at = answer.find("\"mervo\"", at + 1))
    ++diagnostics;
  state.counters["diagnostics"] = static_cast<double>(diagnostics);
  state.counters["lines"] = static_cast<double>(program.Lines());
  state.counters["files"] = static_cast<double>(program.files.size());
  std::filesystem::remove_all(dir);
}
BENCHMARK(KeystrokeWithTheCompiler)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
