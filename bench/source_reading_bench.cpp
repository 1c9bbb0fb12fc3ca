// Compiles sources of about 1 MB made of comments, in the main file and in include
// files, to show that the compiler reads at the cost of its bytes: the main file and
// every include file are read in blocks, never one system call per character.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/driver/compiler_main.h"
#include "runtime/devices.h"
#include "runtime/run.h"

namespace {

namespace fs = std::filesystem;

constexpr int SOURCE_BYTES = 1 << 20;
constexpr int INCLUDE_FILES = 64;

// A comment line of 64 characters, with its line end.
const std::string kCommentLine = "\\ " + std::string(59, 'c') + " \\\r\n";

std::string Comments(int bytes) {
  std::string text;
  while (static_cast<int>(text.size()) + static_cast<int>(kCommentLine.size()) <= bytes) text += kCommentLine;
  return text;
}

class SourceDir {
 public:
  SourceDir() {
    std::string pattern = (fs::temp_directory_path() / "mervo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~SourceDir() { fs::remove_all(path_); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(fs::path(path_) / name, std::ios::binary) << text;
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Runs the compiler on PROG.MRV in the directory; the console goes to memory.
void Compile(benchmark::State& state, const SourceDir& dir, int64_t bytes) {
  fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  const char* argv[] = {"compiler", "PROG"};
  for (auto _ : state) {
    ConsoleAttachMemory("");
    int status = RunProgram(CompilerMain, 2, argv);
    ConsoleTakeOutput();
    if (status != 0) state.SkipWithError("the compilation failed");
  }
  ConsoleAttachHost();
  fs::current_path(previous);
  state.SetBytesProcessed(state.iterations() * bytes);
}

void CommentsInTheMainFile(benchmark::State& state) {
  SourceDir dir;
  std::string source = Comments(SOURCE_BYTES) + "begin end\r\n";
  dir.Write("PROG.MRV", source);
  Compile(state, dir, static_cast<int64_t>(source.size()));
}

void CommentsInIncludeFiles(benchmark::State& state) {
  SourceDir dir;
  std::string part = Comments(SOURCE_BYTES / INCLUDE_FILES);
  std::string main;
  for (int i = 0; i < INCLUDE_FILES; ++i) {
    std::string name = "PART" + std::to_string(i);
    dir.Write(name + ".MRV", part);
    main += "include " + name + ";\r\n";
  }
  main += "begin end\r\n";
  dir.Write("PROG.MRV", main);
  Compile(state, dir, static_cast<int64_t>(main.size() + INCLUDE_FILES * part.size()));
}

}  // namespace

BENCHMARK(CommentsInTheMainFile)->Unit(benchmark::kMillisecond);
BENCHMARK(CommentsInIncludeFiles)->Unit(benchmark::kMillisecond);
