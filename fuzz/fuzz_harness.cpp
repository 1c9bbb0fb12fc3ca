// The in-process runs of both programs on fuzz inputs. The scratch directory is made once
// per process and emptied before every run, which costs a handful of system calls, so
// that a fuzzer keeps thousands of runs a second.
#include "fuzz/fuzz_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "compiler/driver/compiler_main.h"
#include "runtime/devices.h"
#include "runtime/run.h"
#include "sxload/sxload_main.h"

namespace {

struct LaidFile {
  const char* name;
  std::string_view bytes;
};

// The include files a fuzzed source may name; the dictionary carries their include
// statements. IO.MRV includes DEFS.MRV, so two levels are reached without a cycle.
constexpr LaidFile IncludeFiles[] = {
    {"DEFS.MRV",
     "\\ declarations shared by the fuzzed programs\r\n"
     "int Count, Total;\r\nreal Scale;\r\n"
     "define Size = 10, Pi = 3.14159;\r\ncode Put = 8;\r\n"},
    {"LIB/IO.MRV",
     "include DEFS;\r\n"
     "func Twice(N); int N;\r\n  return N + N;\r\n"},
};

// The compiled source has a plain name, so that an input may include it: a file that is
// open in the chain of includes is refused at once, so that such an input ends quickly.
constexpr const char* SourceName = "PROG";
constexpr const char* SourceFile = "PROG.MRV";
constexpr LaidFile EarlierZrc = {"PROG.ZRC", "\r\n;0000090706$"};
constexpr LaidFile EarlierAsm = {"FUZZ.ASM", "\r\n\tORG\t0000h\r\nPROGLO\tEQU\t$\r\n\tEND\r\n"};

// Where the scratch directory goes: a file system in memory where the host has one, since
// on a disk the journal of so many small writes holds the runs back to a few hundred a
// second.
std::filesystem::path ScratchParent() {
  if (access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// The directory of every run, made once per process. A program only ever creates files at
// its top, so clearing it means removing those and writing the include files again: no
// run sees what another left.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (ScratchParent() / "mervo-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd_ < 0 || mkdirat(fd_, "LIB", 0755) != 0) throw std::runtime_error("scratch failed");
  }
  ~ScratchDirectory() {
    close(fd_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Removes what the last run left and lays out the include files again.
  void Clear() {
    DIR* stream = fdopendir(dup(fd_));
    if (stream == nullptr) throw std::runtime_error("scratch unreadable");
    std::vector<std::string> names;
    while (const dirent* entry = readdir(stream))
      if (entry->d_type != DT_DIR) names.emplace_back(entry->d_name);
    closedir(stream);
    for (const auto& name : names) unlinkat(fd_, name.c_str(), 0);
    for (const auto& file : IncludeFiles) Write(file);
  }

  void Write(const LaidFile& file) const {
    int out = openat(fd_, file.name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) throw std::runtime_error("scratch not writable");
    size_t done = 0;
    while (done < file.bytes.size()) {
      ssize_t n = write(out, file.bytes.data() + done, file.bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(out);
  }

  int Fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

ScratchDirectory& Scratch() {
  static ScratchDirectory scratch;
  return scratch;
}

std::string_view InputText(const uint8_t* data, size_t size) {
  return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
}

// Runs the body in the scratch directory with the console reading the answers given.
FuzzRun RunBody(void (*body)(), const std::vector<const char*>& argv, std::string_view answers) {
  int previous = open(".", O_RDONLY | O_DIRECTORY);
  if (previous < 0 || fchdir(Scratch().Fd()) != 0) throw std::runtime_error("cannot enter scratch");
  ConsoleAttachMemory(answers);
  FuzzRun run;
  run.status = RunProgram(body, static_cast<int>(argv.size()), argv.data());
  run.console = ConsoleTakeOutput();
  ConsoleAttachHost();
  if (fchdir(previous) != 0) throw std::runtime_error("cannot leave scratch");
  close(previous);
  return run;
}

// More "Y" lines than a run of these inputs has prompts; past the last one the console
// is at its end, which continues as well.
const std::string& YesAnswers() {
  static const std::string answers = [] {
    std::string text;
    for (int i = 0; i < 4096; ++i) text += "Y\n";
    return text;
  }();
  return answers;
}

}  // namespace

FuzzRun RunCompilerInput(const uint8_t* data, size_t size) {
  static const char* const Options[] = {nullptr, "/L", "/O", "/o"};
  uint8_t choice = size == 0 ? 0 : data[0];
  Scratch().Clear();
  Scratch().Write({SourceFile, InputText(data, size)});
  if (choice & 4) Scratch().Write(EarlierZrc);
  std::vector<const char*> argv = {"compiler", SourceName};
  if (const char* option = Options[choice & 3]) argv.push_back(option);
  return RunBody(CompilerMain, argv, YesAnswers());
}

FuzzRun RunSxloadInput(const uint8_t* data, size_t size) {
  static const std::string_view Bases[] = {"0\n",   "1\n",   "400\n", "7FC\n",
                                           "7FE\n", "7FF\n", "800\n", "FFFF\n"};
  uint8_t choice = size == 0 ? 0 : data[0];
  Scratch().Clear();
  Scratch().Write({"FUZZ.ZRC", InputText(data, size)});
  if (choice & 8) Scratch().Write(EarlierAsm);
  return RunBody(SxloadMain, {"sxload", "FUZZ"}, Bases[choice & 7]);
}
