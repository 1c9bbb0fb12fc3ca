/*
 * Runs a program or a function on scripted input and collects its status, its output and the files
 * it left. The two routines for executables start a child whose standard streams are files in a
 * second scratch directory, and read those files once the child has ended. RunInProcess calls the
 * body here instead, with the console held in memory and the working directory moved for the run.
 * Each reads dir last, so the file set shows the state after the run.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "runtime/devices.h"
#include "runtime/run.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {

// Files the runner itself keeps outside the scratch directory.
struct SideFiles {
  // This is a separate directory because ReadAll on the program's own would return these among the
  // files it left.
  ScratchDir dir;
  std::string In() const { return dir.Path() + "/stdin"; }
  std::string Out() const { return dir.Path() + "/stdout"; }
  std::string Err() const { return dir.Path() + "/stderr"; }
};

}  // namespace

ProgramRun RunExecutable(const ScratchDir& dir, const std::string& programPath,
                         const std::vector<std::string>& args, const std::string& input) {
  SideFiles side;
  side.dir.Write("stdin", input);
  std::vector<std::string> argvStore = {programPath};
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argvStore, which must be complete first, since growing it could move
  // the strings.
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open(side.In().c_str(), O_RDONLY);
    int out = open(side.Out().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(side.Err().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // chdir precedes execv, so a relative programPath is looked up from dir. _exit leaves without
    // flushing the stdio buffers copied from the parent, whose text would otherwise be written
    // twice.
    if (in < 0 || out < 0 || err < 0 || chdir(dir.Path().c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(programPath.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ProgramRun run;
  // A child ended by signal 11 gives 128 + 11 = 139.
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.console = ReadFileBytes(side.Out());
  run.errors = ReadFileBytes(side.Err());
  run.files = dir.ReadAll();
  return run;
}

ProgramRun RunExecutableUnprivileged(const ScratchDir& dir, const std::string& programPath,
                                     const std::vector<std::string>& args,
                                     const std::string& input) {
  SideFiles side;
  side.dir.Write("stdin", input);
  LendToUnprivileged(dir.Path());
  // ChildStream keeps bare pointers, so the paths need named strings that outlive RunChild.
  std::string in = side.In(), out = side.Out(), err = side.Err();
  ProgramRun run;
  run.status = RunChild({.program = programPath, .args = args, .dir = dir.Path(),
                         .in = {in.c_str()}, .out = {out.c_str(), O_WRONLY | O_CREAT | O_TRUNC},
                         .err = {err.c_str(), O_WRONLY | O_CREAT | O_TRUNC},
                         .unprivileged = true});
  run.console = ReadFileBytes(out);
  run.errors = ReadFileBytes(err);
  run.files = dir.ReadAll();
  return run;
}

ProgramRun RunInProcess(const ScratchDir& dir, void (*body)(), const std::string& programName,
                        const std::vector<std::string>& args, const std::string& input) {
  fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  std::vector<const char*> argv = {programName.c_str()};
  for (const auto& a : args) argv.push_back(a.c_str());
  ConsoleAttachMemory(input);
  ProgramRun run;
  run.status = RunProgram(body, static_cast<int>(argv.size()), argv.data());
  run.console = ConsoleTakeOutput();
  ConsoleAttachHost();
  fs::current_path(previous);
  run.files = dir.ReadAll();
  return run;
}

// A backslash is doubled, so that a backslash followed by n in the text cannot be mistaken for a
// line feed.
std::string Visible(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n";
    else if (c == '\t') shown += "\\t";
    else if (c == '\\') shown += "\\\\";
    else if (c < 0x20 || c > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else shown += static_cast<char>(c);
  }
  return shown;
}
