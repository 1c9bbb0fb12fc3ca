// A keystroke in a generated program of 2,000 or 20,000 lines, answered by the language server with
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

// A generated program of about that many lines, written into a fresh directory.
GeneratedProgram ProgramOfLines(int lines, int faults, const std::string& dir) {
  size_t bytes = 40000;
  GeneratedProgram program = GenerateProgram(bytes, 1, faults);
  bytes = bytes * static_cast<size_t>(lines) / program.Lines();
  program = GenerateProgram(bytes, 1, faults);
  WriteProgram(program, dir);
  return program;
}

// A blank typed at the start of a line in the middle of the main file and taken back
// at the next keystroke: every change compiles the whole program again.
void KeystrokeWithTheCompiler(benchmark::State& state) {
  char pattern[] = "/tmp/mervo-lsp-bench-XXXXXX";
  std::string dir = mkdtemp(pattern);
  GeneratedProgram program =
      ProgramOfLines(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)), dir);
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
// Arguments: the faults planted, the lines. Goals: at most 2 ms on 2,000 lines and 8 ms
// on 20,000.
BENCHMARK(KeystrokeWithTheCompiler)
    ->Args({0, 2000})
    ->Args({20, 2000})
    ->Args({0, 20000})
    ->Unit(benchmark::kMicrosecond);

// Every request the server answers, on a name in the middle of the main file of the
// 2,000-line program (goal: at most 10 ms each).
const char* const REQUESTS[] = {
    "textDocument/documentSymbol", "textDocument/hover",         "textDocument/definition",
    "textDocument/completion",     "textDocument/references",    "textDocument/documentHighlight",
    "textDocument/prepareRename",  "textDocument/rename",        "textDocument/signatureHelp",
    "textDocument/foldingRange",   "textDocument/selectionRange", "textDocument/documentLink",
    "textDocument/semanticTokens/full", "workspace/symbol",      "textDocument/codeAction",
};

std::string RequestParams(const std::string& method, const std::string& uri, const std::string& at) {
  std::string document = R"("textDocument":{"uri":")" + uri + R"("})";
  std::string range = R"("range":{"start":)" + at + R"(,"end":)" + at + "}";
  if (method == "workspace/symbol") return R"({"query":"A"})";
  if (method == "textDocument/rename") return "{" + document + R"(,"position":)" + at + R"(,"newName":"Renamed_Name"})";
  if (method == "textDocument/selectionRange") return "{" + document + R"(,"positions":[)" + at + "]}";
  if (method == "textDocument/codeAction") return "{" + document + "," + range + R"(,"context":{"diagnostics":[]}})";
  if (method == "textDocument/references")
    return "{" + document + R"(,"position":)" + at + R"(,"context":{"includeDeclaration":true}})";
  return "{" + document + R"(,"position":)" + at + "}";
}

void RequestOnALongProgram(benchmark::State& state) {
  char pattern[] = "/tmp/mervo-lsp-bench-XXXXXX";
  std::string dir = mkdtemp(pattern);
  GeneratedProgram program = ProgramOfLines(2000, 0, dir);
  std::unique_ptr<lsp::Analyzer> analyzer = lsp::MakeAnalyzer();
  std::ostringstream out;
  lsp::Server server(out, *analyzer);
  server.Handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
  const std::string uri = "file://" + dir + "/" + program.files.front().name;
  const std::string& text = program.files.front().text;
  server.Handle(Notification("textDocument/didOpen", R"({"textDocument":{"uri":")" + uri +
                                                         R"(","languageId":"mervo","version":1,"text":)" +
                                                         JsonString(text) + "}}"));
  // From the middle of the file on, the first place where a hover finds a name used.
  std::string position;
  size_t mainLines = 0;
  for (char c : text) mainLines += c == '\n';
  size_t line = 0, column = 0, at = 0;
  for (; at < text.size() && line < mainLines / 2; ++at) line += text[at] == '\n';
  for (; at < text.size(); ++at) {
    if (text[at] == '\n') {
      ++line;
      column = 0;
      continue;
    }
    ++column;
    if (!(text[at] >= 'A' && text[at] <= 'Z') || text[at - 1] != ' ') continue;
    position = R"({"line":)" + std::to_string(line) + R"(,"character":)" + std::to_string(column - 1) + "}";
    out.str("");
    server.Handle(R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":)" +
                  RequestParams("textDocument/hover", uri, position) + "}");
    if (out.str().find("\"result\":null") == std::string::npos) break;
  }
  std::string method = REQUESTS[state.range(0)];
  std::string request = R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" +
                        RequestParams(method, uri, position) + "}";
  for (auto _ : state) {
    out.str("");
    server.Handle(request);
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetLabel(method + (out.str().find("\"error\"") != std::string::npos ? " (error)" : ""));
  state.counters["bytes"] = static_cast<double>(out.str().size());
  std::filesystem::remove_all(dir);
}
BENCHMARK(RequestOnALongProgram)->DenseRange(0, static_cast<int>(std::size(REQUESTS)) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
