// Answering a keystroke in a 2,000-line program: the incremental change applied, the
// program compiled again and the diagnostics published. First the server's own share,
// with an analysis that hands back a result of the size such a program gives; then the
// whole of it with the compiler's analysis, on a generated program whose include files
// are read from disk beside it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/program_generator.h"
#include "lsp/server.h"

namespace {

constexpr int LINES = 2000;

std::string Program() {
  std::string text;
  for (int i = 0; i < LINES / 4; ++i)
    text += "int Var" + std::to_string(i) + ";\nproc P" + std::to_string(i) +
            "(A); int A;\n  Var" + std::to_string(i) + ":= A + 1;\n\\ comment line\n";
  return text;
}

// One declaration for every line, a use on most, and a few errors.
class SizedAnalyzer : public lsp::Analyzer {
 public:
  SizedAnalyzer() {
    for (uint32_t line = 0; line < LINES; ++line) {
      lsp::Declaration name;
      name.name = "VAR" + std::to_string(line);
      name.location = {0, {{line, 4}, {line, 8}}};
      result_.declarations.push_back(name);
      result_.references.push_back({{0, {{line, 2}, {line, 6}}}, static_cast<int>(line)});
      result_.events.push_back({lsp::ScopeEventType::DECLARE, 0, {line, 8}, static_cast<int>(line),
                                static_cast<uint16_t>(line)});
    }
    for (uint32_t line = 0; line < 20; ++line)
      result_.diagnostics.push_back({{0, {{line * 97, 2}, {line * 97, 6}}}, lsp::Severity::ERROR, 41,
                                     "\";\" EXPECTED BUT NOT FOUND"});
  }
  lsp::AnalysisResult Analyze(const lsp::SourceText&, lsp::SourceReader&) override { return result_; }

 private:
  lsp::AnalysisResult result_;
};

std::string Notification(const std::string& method, const std::string& params) {
  return R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + "}";
}

void KeystrokeInALongProgram(benchmark::State& state) {
  SizedAnalyzer analyzer;
  std::ostringstream out;
  lsp::Server server(out, analyzer);
  server.Handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
  std::string text = Program();
  std::string escaped;
  for (char c : text) escaped += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
  server.Handle(Notification("textDocument/didOpen", R"({"textDocument":{"uri":"file:///tmp/P.MRV",)"
                                                     R"("languageId":"mervo","version":1,"text":")" + escaped + "\"}}"));
  int version = 1;
  for (auto _ : state) {
    out.str("");
    ++version;
    server.Handle(Notification("textDocument/didChange",
                               R"({"textDocument":{"uri":"file:///tmp/P.MRV","version":)" + std::to_string(version) +
                                   R"(},"contentChanges":[{"range":{"start":{"line":1990,"character":2},)"
                                   R"("end":{"line":1990,"character":2}},"text":"x"}]})"));
    benchmark::DoNotOptimize(out.str().size());
  }
}
BENCHMARK(KeystrokeInALongProgram)->Unit(benchmark::kMicrosecond);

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
