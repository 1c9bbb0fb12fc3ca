// The server's own share of answering a keystroke in a 2,000-line program: the
// incremental change applied, the program's files and results kept, and the
// diagnostics published; the analysis hands back a result of a size such a program
// gives, so that what the compiler adds can be measured on top of this (the whole of
// it, with the compiler's analysis, is bench/lsp_keystroke_bench.cpp, in the same
// program).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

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


}  // namespace
