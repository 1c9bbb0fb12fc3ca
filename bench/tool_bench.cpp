// The benchmark of the tools on generated sources: the compiler in process (the body
// run repeatedly with the console in memory), both programs as whole processes against
// cat of the same input and against an empty C program, their peak memory, both in a
// directory of 20,000 files against one that holds only the program, and zrcrun against
// Lua 5.4 on the same three algorithms. Each program is timed in the best case (names
// spelled as on disk, the output written as a new file) and in the ordinary one (the
// files' names in lower case on disk, the command in lower case, the old output
// replaced). Prints one table with each figure's goal.
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_timing.h"
#include "bench/program_generator.h"
#include "compiler/driver/compiler_main.h"
#include "runtime/devices.h"
#include "runtime/run.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t SEED = 1;
constexpr int DEFAULT_ROUNDS = 31;
constexpr int MIN_ROUNDS = 20;
constexpr int CROWD_FILES = 20000;
constexpr int IN_PROCESS_RUNS = 20;          // at least, for each program
constexpr double IN_PROCESS_SECONDS = 0.5;   // at least, for each program
const char* const kSizes[] = {"small", "medium", "largest", "commented"};
constexpr int SIZES = 4;
constexpr int RUNNER_ROUNDS = 7;  // the runs of zrcrun and Lua take long: fewer rounds

struct Options {
  std::string compiler, sxload, zrcrun, lua, empty, cat, work, buildType = "unspecified";
  int rounds = DEFAULT_ROUNDS;
};

struct Program {
  std::string label;
  fs::path dir;
  fs::path lowerDir;  // the same files with their names in lower case
  GeneratedProgram source;
  size_t codeBytes = 0;
  double inProcessSeconds = 0;     // wall clock
  double inProcessCpuSeconds = 0;  // CPU time of the process
  bool fitsLoader = true;  // sxload at base 0 takes it
};

// ---- Set-up ----

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program as most users keep it: the last part of every file name in lower case
// (the include statements and the command still say PROG, UNIT5, ...).
GeneratedProgram LowerCaseNames(GeneratedProgram program) {
  for (SourceFile& f : program.files) {
    size_t last = f.name.rfind('/') + 1;  // 0 without a directory
    for (size_t i = last; i < f.name.size(); ++i)
      f.name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(f.name[i])));
  }
  return program;
}

Program PrepareProgram(const std::string& label, const fs::path& dir, const fs::path& lowerDir) {
  size_t bytes = 0;
  SourceSizeFromName(label, bytes);
  Program program{label, dir, lowerDir, GenerateProgram(bytes, SEED)};
  WriteProgram(program.source, dir.string());
  WriteFile(dir / "BASE", "0\n");  // sxload's answer: base address 0
  WriteProgram(LowerCaseNames(program.source), lowerDir.string());
  WriteFile(lowerDir / "BASE", "0\n");
  return program;
}

// The small program again, beside count empty files of other names, the names in upper
// case or all in lower case.
fs::path PrepareDirectory(const Program& small, const fs::path& dir, int count, bool lower) {
  WriteProgram(lower ? LowerCaseNames(small.source) : small.source, dir.string());
  WriteFile(dir / "BASE", "0\n");
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, lower ? "data%05d.txt" : "DATA%05d.TXT", i);
    WriteFile(dir / name, "");
  }
  return dir;
}

// "PROGRAM LENGTH:" counts the code bytes plus one; a length of 32 KB or more may be
// shown as a negative number, which is taken modulo 65536.
size_t CodeBytes(const std::string& console) {
  size_t at = console.find("PROGRAM LENGTH:");
  if (at == std::string::npos) return 0;
  long length = std::strtol(console.c_str() + at + 15, nullptr, 10);
  if (length <= 0) length += 65536;
  return static_cast<size_t>(length - 1);
}

// ---- In process ----

std::string CompileInProcess() {
  const char* argv[] = {"compiler", "PROG"};
  ConsoleAttachMemory("");
  int status = RunProgram(CompilerMain, 2, argv);
  std::string console = ConsoleTakeOutput();
  if (status != 0 || console.find("ERRORS DETECTED: 0") == std::string::npos)
    throw std::runtime_error("the generated program does not compile cleanly:\n" + console);
  return console;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One compilation through RunProgram in the program's directory, the ZRC file of the run
// before deleted before the clock starts. The CPU time of this process leaves out the
// time that the other processes of a busy machine take from it.
void TimeOneCompilation(const Program& program, std::vector<double>& wall, std::vector<double>& cpu) {
  fs::current_path(program.dir);
  fs::remove("PROG.ZRC");  // written afresh, as in the whole-process runs
  auto start = std::chrono::steady_clock::now();
  double cpuStart = CpuSeconds();
  CompileInProcess();
  cpu.push_back(CpuSeconds() - cpuStart);
  wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// The median times of one compilation of each program. The programs take turns, one
// compilation each, so that a busy spell of the machine touches all of them alike.
void TimeInProcess(std::vector<Program>& programs) {
  fs::path previous = fs::current_path();
  size_t count = programs.size();
  std::vector<std::vector<double>> wall(count), cpu(count);
  std::vector<double> total(count, 0);
  for (size_t i = 0; i < count; ++i) {
    fs::current_path(programs[i].dir);
    programs[i].codeBytes = CodeBytes(CompileInProcess());
  }
  auto enough = [&](size_t i) {
    return static_cast<int>(wall[i].size()) >= IN_PROCESS_RUNS && total[i] >= IN_PROCESS_SECONDS;
  };
  for (bool done = false; !done;) {
    done = true;
    for (size_t i = 0; i < count; ++i) {
      if (enough(i)) continue;
      TimeOneCompilation(programs[i], wall[i], cpu[i]);
      total[i] += wall[i].back();
      done = false;
    }
  }
  ConsoleAttachHost();
  fs::current_path(previous);
  for (size_t i = 0; i < count; ++i) {
    programs[i].inProcessSeconds = Median(wall[i]);
    programs[i].inProcessCpuSeconds = Median(cpu[i]);
  }
}

// ---- Whole processes ----

// The commands of one round, and where each of them stands in it.
struct Plan {
  std::vector<Command> commands;
  int empty = 0;
  int compile[SIZES] = {}, catSource[SIZES] = {}, load[SIZES] = {}, catZrc[SIZES] = {};
  int compileLower[SIZES] = {}, loadLower[SIZES] = {};
  int compileCrowded = 0, compileAlone = 0, loadCrowded = 0, loadAlone = 0;
  int compileCrowdedLower = 0, compileAloneLower = 0, loadCrowdedLower = 0, loadAloneLower = 0;

  int Add(Command command) {
    commands.push_back(std::move(command));
    return static_cast<int>(commands.size()) - 1;
  }
};

// A fresh run writes its ZRC as a new file (see Command::removeFirst); otherwise it
// replaces the ZRC of the run before, as a recompilation does.
Command CompileCommand(const Options& options, const fs::path& dir, bool fresh,
                       const char* name = "PROG") {
  Command command;
  command.argv = {options.compiler, name};
  command.dir = dir.string();
  if (fresh) command.removeFirst = {"PROG.ZRC"};
  return command;
}

// sxload keeps the ASM of the run before as the backup and deletes the older one: that
// costs little, so every run does it.
Command LoadCommand(const Options& options, const fs::path& dir, const char* name = "PROG") {
  Command command;
  command.argv = {options.sxload, name};
  command.dir = dir.string();
  command.input = "BASE";
  return command;
}

Command CatCommand(const Options& options, const fs::path& dir, const std::vector<std::string>& files) {
  Command command;
  command.argv = {options.cat};
  command.argv.insert(command.argv.end(), files.begin(), files.end());
  command.dir = dir.string();
  command.output = "CAT.OUT";
  command.removeFirst = {"CAT.OUT"};
  return command;
}

Command EmptyCommand(const Options& options) {
  Command command;
  command.argv = {options.empty};
  command.dir = options.work;
  return command;
}

struct Directories {
  fs::path crowded, alone, crowdedLower, aloneLower;
};

Plan MakePlan(const Options& options, const std::vector<Program>& programs, const Directories& d) {
  Plan plan;
  plan.empty = plan.Add(EmptyCommand(options));
  for (int i = 0; i < SIZES; ++i) {
    const Program& p = programs[static_cast<size_t>(i)];
    std::vector<std::string> sources;
    for (const SourceFile& f : p.source.files) sources.push_back(f.name);
    plan.compile[i] = plan.Add(CompileCommand(options, p.dir, true));
    plan.catSource[i] = plan.Add(CatCommand(options, p.dir, sources));
    plan.load[i] = plan.Add(LoadCommand(options, p.dir));
    plan.catZrc[i] = plan.Add(CatCommand(options, p.dir, {"PROG.ZRC"}));
    plan.compileLower[i] = plan.Add(CompileCommand(options, p.lowerDir, false, "prog"));
    plan.loadLower[i] = plan.Add(LoadCommand(options, p.lowerDir, "prog"));
  }
  plan.compileCrowded = plan.Add(CompileCommand(options, d.crowded, false));
  plan.compileAlone = plan.Add(CompileCommand(options, d.alone, false));
  plan.loadCrowded = plan.Add(LoadCommand(options, d.crowded));
  plan.loadAlone = plan.Add(LoadCommand(options, d.alone));
  plan.compileCrowdedLower = plan.Add(CompileCommand(options, d.crowdedLower, false, "prog"));
  plan.compileAloneLower = plan.Add(CompileCommand(options, d.aloneLower, false, "prog"));
  plan.loadCrowdedLower = plan.Add(LoadCommand(options, d.crowdedLower, "prog"));
  plan.loadAloneLower = plan.Add(LoadCommand(options, d.aloneLower, "prog"));
  return plan;
}

// Runs each command once as a check: the compiler must succeed, sxload must succeed or
// find the program too big for the SX memory, cat and the empty program must succeed.
void CheckPlan(Launcher& launcher, const Plan& plan, std::vector<Program>& programs) {
  for (const Command& command : plan.commands) {
    Command check = command;
    if (check.output == "/dev/null") check.output = "CHECK.OUT";
    ProcessRun run = launcher.Run(check);
    std::string console = ReadFile(fs::path(check.dir) / check.output);
    bool tooBig = run.status == 1 && console.find(".ZRC FILE IS TOO BIG") != std::string::npos;
    if (run.status != 0 && !tooBig)
      throw std::runtime_error(command.argv[0] + " in " + command.dir + " ended with status " +
                               std::to_string(run.status) + ":\n" + console);
    for (Program& p : programs)
      if (tooBig && (check.dir == p.dir.string() || check.dir == p.lowerDir.string())) p.fitsLoader = false;
  }
}

// ---- zrcrun and Lua 5.4 ----

// The same algorithm in both languages. Each MERVO program ends by dividing by a
// variable that holds 0, so that zrcrun stops there and reports how many instructions
// it ran ("(step N)" on standard error); the Lua program just ends.
struct Algorithm {
  const char* name;
  const char* mervo;
  const char* lua;
};
const Algorithm kAlgorithms[] = {
    {"integer loop",
     "\\ 3,000,000 rounds of two additions and a comparison.\n"
     "int I, J, S, Zero;\n"
     "begin\n"
     "  S:= 0;\n"
     "  for J:= 1, 100 do begin\n"
     "    I:= 0;\n"
     "    while I < 30000 do begin I:= I + 1; S:= S + I end\n"
     "  end;\n"
     "  S:= S / Zero\n"
     "end\n",
     "local s = 0\n"
     "for j = 1, 100 do\n"
     "  local i = 0\n"
     "  while i < 30000 do i = i + 1; s = s + i end\n"
     "end\n"},
    {"calls",
     "\\ 2,000,000 calls of a function of two arguments.\n"
     "int I, J, S, Zero;\n"
     "func Sum(A, B); int A, B;\n"
     "  return A + B;\n"
     "begin\n"
     "  S:= 0;\n"
     "  for J:= 1, 100 do\n"
     "    for I:= 1, 20000 do S:= Sum(S, I);\n"
     "  S:= S / Zero\n"
     "end\n",
     "local function sum(a, b) return a + b end\n"
     "local s = 0\n"
     "for j = 1, 100 do\n"
     "  for i = 1, 20000 do s = sum(s, i) end\n"
     "end\n"},
    {"reals",
     "\\ 2,000,000 rounds of a real multiplication, addition and division.\n"
     "real X, Y; int I, J, Zero;\n"
     "begin\n"
     "  X:= 0.0;\n"
     "  for J:= 1, 100 do\n"
     "    for I:= 1, 20000 do begin Y:= X * 0.5 + 1.0; X:= Y / 1.5 end;\n"
     "  I:= I / Zero\n"
     "end\n",
     "local x, y = 0.0, 0.0\n"
     "for j = 1, 100 do\n"
     "  for i = 1, 20000 do y = x * 0.5 + 1.0; x = y / 1.5 end\n"
     "end\n"},
};
constexpr int ALGORITHMS = 3;

struct RunnerCase {
  uint64_t instructions = 0;
  int zrcrun = 0, lua = 0;  // where they stand in the runner's plan
};

// The instructions zrcrun reports at the division by zero that ends the program.
uint64_t CountInstructions(const Options& options, const fs::path& dir, const std::string& name) {
  std::string command = "cd '" + dir.string() + "' && '" + options.zrcrun + "' --steps 0 " + name +
                        " 2>&1 >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + options.zrcrun);
  std::string text;
  char chunk[256];
  while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, got);
  pclose(pipe);
  size_t at = text.find("(step ");
  if (text.find("DIVISION BY ZERO") == std::string::npos || at == std::string::npos)
    throw std::runtime_error("zrcrun did not end " + name + " at its division by zero:\n" + text);
  return std::strtoull(text.c_str() + at + 6, nullptr, 10);
}

// Writes and compiles the programs; the plan runs zrcrun and Lua in turn.
std::vector<Command> PrepareRunner(Launcher& launcher, const Options& options, const fs::path& dir,
                                   RunnerCase (&cases)[ALGORITHMS]) {
  fs::create_directories(dir);
  std::vector<Command> commands;
  for (int a = 0; a < ALGORITHMS; ++a) {
    std::string name = "ALGO" + std::to_string(a + 1);
    WriteFile(dir / (name + ".MRV"), kAlgorithms[a].mervo);
    WriteFile(dir / (name + ".lua"), kAlgorithms[a].lua);
    Command compile = CompileCommand(options, dir, true, name.c_str());
    compile.output = "COMPILE.OUT";
    if (launcher.Run(compile).status != 0)
      throw std::runtime_error(name + ".MRV does not compile:\n" + ReadFile(dir / "COMPILE.OUT"));
    cases[a].instructions = CountInstructions(options, dir, name);
    Command run;
    run.argv = {options.zrcrun, "--steps", "0", name};
    run.dir = dir.string();
    cases[a].zrcrun = static_cast<int>(commands.size());
    commands.push_back(run);
    Command lua;
    lua.argv = {options.lua, name + ".lua"};
    lua.dir = dir.string();
    cases[a].lua = static_cast<int>(commands.size());
    commands.push_back(lua);
  }
  return commands;
}

// ---- Figures ----

struct Figure {
  double value = 0;
  double spread = 0;  // half the interquartile range
};

Figure Summarise(const std::vector<double>& values) {
  return Figure{Median(values), (Quantile(values, 0.75) - Quantile(values, 0.25)) / 2};
}

class Results {
 public:
  explicit Results(std::vector<std::vector<ProcessRun>> runs) : runs_(std::move(runs)) {}
  Figure Milliseconds(int c) const {
    std::vector<double> values;
    for (const auto& round : runs_) values.push_back(round[static_cast<size_t>(c)].seconds * 1000);
    return Summarise(values);
  }
  // The ratio of two commands taken round by round, so that a drift touches both.
  Figure Ratio(int a, int b) const {
    std::vector<double> values;
    for (const auto& round : runs_)
      values.push_back(round[static_cast<size_t>(a)].seconds / round[static_cast<size_t>(b)].seconds);
    return Summarise(values);
  }
  double PeakMb(int c) const {
    std::vector<double> values;
    for (const auto& round : runs_) values.push_back(static_cast<double>(round[static_cast<size_t>(c)].peakKb) / 1024);
    return Median(values);
  }

 private:
  std::vector<std::vector<ProcessRun>> runs_;
};

// ---- The table ----

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A whole number with its thousands marked: 1,234,567.
std::string Grouped(double value) {
  std::string digits = std::to_string(static_cast<long long>(value + 0.5));
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string RatioText(const Figure& f) { return Format("%.2f", f.value) + Format(" ±%.2f", f.spread); }

void Row(const std::string& label, const std::vector<std::string>& cells, const std::string& target = "") {
  std::printf("%-40s", label.c_str());
  for (const std::string& cell : cells) std::printf("%16s", cell.c_str());
  for (size_t i = cells.size(); i < SIZES; ++i) std::printf("%16s", "");
  std::printf("   %s\n", target.c_str());
}

template <class F>
std::vector<std::string> PerSize(F cell) {
  std::vector<std::string> cells;
  for (int i = 0; i < SIZES; ++i) cells.push_back(cell(i));
  return cells;
}

std::string LoadAverage() {
  std::string text = ReadFile("/proc/loadavg");
  return text.empty() ? "unknown" : text.substr(0, text.find(' '));
}

void PrintTable(const Options& options, const std::vector<Program>& programs, const Plan& plan,
                const Results& r, const RunnerCase (&runner)[ALGORITHMS], const Results& rr) {
  std::printf("\nMERVO benchmark: %s build, seed %llu, %d rounds of %zu processes run in turn; "
              "load average %s on %u processors\n",
              options.buildType.c_str(), static_cast<unsigned long long>(SEED), options.rounds,
              plan.commands.size(), LoadAverage().c_str(), std::thread::hardware_concurrency());
  std::printf("Medians; ratios are taken run by run, ± half their interquartile range.\n\n");
  Row("", {"small", "medium", "largest", "commented"}, "target");
  auto p = [&](int i) -> const Program& { return programs[static_cast<size_t>(i)]; };
  Row("source bytes (all files)", PerSize([&](int i) { return Grouped(static_cast<double>(p(i).source.Bytes())); }));
  Row("source lines", PerSize([&](int i) { return Grouped(static_cast<double>(p(i).source.Lines())); }));
  Row("code bytes", PerSize([&](int i) { return Grouped(static_cast<double>(p(i).codeBytes)); }));
  Row("compiler in process: MB/s", PerSize([&](int i) {
        return Format("%.1f", static_cast<double>(p(i).source.Bytes()) / p(i).inProcessCpuSeconds / 1e6); }),
      ">= 100 on the two largest");
  Row("compiler in process: lines/s", PerSize([&](int i) {
        return Grouped(static_cast<double>(p(i).source.Lines()) / p(i).inProcessCpuSeconds); }));
  Row("compiler in process: ms CPU", PerSize([&](int i) { return Format("%.3f", p(i).inProcessCpuSeconds * 1000); }));
  Row("compiler in process: ms wall", PerSize([&](int i) { return Format("%.3f", p(i).inProcessSeconds * 1000); }));
  Row("compiler: ms", PerSize([&](int i) { return Format("%.3f", r.Milliseconds(plan.compile[i]).value); }));
  Row("compiler / cat of the sources", PerSize([&](int i) { return RatioText(r.Ratio(plan.compile[i], plan.catSource[i])); }),
      "<= 3 on the two largest");
  Row("  lower-case names, ZRC replaced: ms", PerSize([&](int i) { return Format("%.3f", r.Milliseconds(plan.compileLower[i]).value); }));
  Row("  lower-case names, ZRC replaced / cat", PerSize([&](int i) { return RatioText(r.Ratio(plan.compileLower[i], plan.catSource[i])); }),
      "<= 3 on the two largest");
  Row("compiler / empty C program", PerSize([&](int i) { return RatioText(r.Ratio(plan.compile[i], plan.empty)); }),
      "<= 1.3 on small");
  Row("  lower-case names / empty C program", PerSize([&](int i) { return RatioText(r.Ratio(plan.compileLower[i], plan.empty)); }),
      "<= 1.3 on small");
  Row("sxload: ms", PerSize([&](int i) {
        return Format("%.3f", r.Milliseconds(plan.load[i]).value) + (p(i).fitsLoader ? "" : " *"); }));
  Row("sxload / cat of the ZRC", PerSize([&](int i) { return RatioText(r.Ratio(plan.load[i], plan.catZrc[i])); }));
  Row("sxload / empty C program", PerSize([&](int i) { return RatioText(r.Ratio(plan.load[i], plan.empty)); }),
      "<= 1.3 on small");
  Row("  lower-case names / empty C program", PerSize([&](int i) { return RatioText(r.Ratio(plan.loadLower[i], plan.empty)); }),
      "<= 1.3 on small");
  Row("compiler peak memory: MB", PerSize([&](int i) { return Format("%.2f", r.PeakMb(plan.compile[i])); }), "<= 2");
  Row("sxload peak memory: MB", PerSize([&](int i) { return Format("%.2f", r.PeakMb(plan.load[i])); }), "<= 2");
  Row("cat of the sources: ms", PerSize([&](int i) { return Format("%.3f", r.Milliseconds(plan.catSource[i]).value); }));
  Row("empty C program: ms, peak MB", {Format("%.3f", r.Milliseconds(plan.empty).value), Format("%.2f", r.PeakMb(plan.empty))});
  Row("20,000 files / none beside:", {});
  Row("  compiler, names as on disk", {RatioText(r.Ratio(plan.compileCrowded, plan.compileAlone))});
  Row("  sxload, names as on disk", {RatioText(r.Ratio(plan.loadCrowded, plan.loadAlone))});
  Row("  compiler, lower-case names", {RatioText(r.Ratio(plan.compileCrowdedLower, plan.compileAloneLower))}, "<= 1.5");
  Row("  sxload, lower-case names", {RatioText(r.Ratio(plan.loadCrowdedLower, plan.loadAloneLower))}, "<= 1.5");
  Row("  peak memory there: MB (compiler, sxload)", {Format("%.2f", r.PeakMb(plan.compileCrowdedLower)),
                                                     Format("%.2f", r.PeakMb(plan.loadCrowdedLower))}, "<= 2");
  std::printf("\nzrcrun against Lua 5.4 (%s), %d rounds:\n\n", options.lua.c_str(), RUNNER_ROUNDS);
  std::printf("%-40s%16s%16s%16s%16s\n", "", "instructions", "zrcrun: ms", "lua5.4: ms", "M instr./s");
  for (int a = 0; a < ALGORITHMS; ++a) {
    double ms = rr.Milliseconds(runner[a].zrcrun).value;
    std::printf("%-40s%16s%16s%16s%16s   %s\n", kAlgorithms[a].name,
                Grouped(static_cast<double>(runner[a].instructions)).c_str(), Format("%.1f", ms).c_str(),
                Format("%.1f", rr.Milliseconds(runner[a].lua).value).c_str(),
                Format("%.0f", static_cast<double>(runner[a].instructions) / ms / 1000).c_str(),
                a == 0 ? ">= 250 M instr./s" : "");
  }
  for (int a = 0; a < ALGORITHMS; ++a)
    Row(std::string("zrcrun / lua5.4, ") + kAlgorithms[a].name, {RatioText(rr.Ratio(runner[a].zrcrun, runner[a].lua))},
        "<= 3");
  std::printf("\nMB/s counts 10^6 bytes of source, the main file and its include files, per second of CPU\n"
              "time of the benchmark's process (its wall-clock time is the row below); peak memory is the\n"
              "maximum resident set in MiB. The compiler and cat write their output as a new file: the old one\n"
              "is deleted before the clock starts, as truncating it can cost the file system milliseconds. The\n"
              "lower-case rows keep every file name's last part in lower case on disk, give the name in lower\n"
              "case (compiler prog) and replace the old ZRC, as a user's recompilation does. The directory rows\n"
              "recompile and reload the small program, each replacing its old output. zrcrun's instructions are\n"
              "the ZRC instructions it ran, as it counts them; its time is the whole process's.\n");
  for (const Program& program : programs)
    if (!program.fitsLoader) {
      std::printf("* sxload at base 0 holds 3070 bytes of code: it stops with \".ZRC FILE IS TOO BIG\" (status 1)\n"
                  "  and writes no ASM, so only the small program shows a whole load.\n");
      break;
    }
}

// ---- Command line ----

int Usage() {
  std::fputs("usage: tool_bench --compiler PATH --sxload PATH --zrcrun PATH --lua PROGRAM\n"
             "                  --empty PATH --cat PATH --work DIR [--rounds N] [--build-type NAME]\n"
             "  Generates the small, medium, largest and commented programs in DIR (emptied first),\n"
             "  times the compiler in process, then the programs and their yardsticks as processes,\n"
             "  N rounds in turn (default 31, at least 20), then zrcrun and Lua (PROGRAM: a path, or\n"
             "  a name looked up in PATH) on three algorithms, and prints one table.\n",
             stderr);
  return 2;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i], value = argv[i + 1];
    if (name == "--compiler") options.compiler = value;
    else if (name == "--sxload") options.sxload = value;
    else if (name == "--zrcrun") options.zrcrun = value;
    else if (name == "--lua") options.lua = value;
    else if (name == "--empty") options.empty = value;
    else if (name == "--cat") options.cat = value;
    else if (name == "--work") options.work = value;
    else if (name == "--build-type") options.buildType = value;
    else if (name == "--rounds") options.rounds = std::atoi(value.c_str());
    else return false;
  }
  return argc % 2 == 1 && !options.compiler.empty() && !options.sxload.empty() && !options.zrcrun.empty() &&
         !options.lua.empty() && !options.empty.empty() &&
         !options.cat.empty() && !options.work.empty() && options.rounds >= MIN_ROUNDS;
}

// A program's path: as given when it has a "/", otherwise the first match in PATH.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return fs::absolute(name).string();
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  throw std::runtime_error(name + " is not installed (not found in PATH)");
}

void RunBenchmark(Launcher& launcher, Options options) {
  // The processes run in the programs' directories.
  for (std::string* program : {&options.compiler, &options.sxload, &options.zrcrun, &options.empty, &options.cat})
    *program = fs::absolute(*program).string();
  options.lua = FindProgram(options.lua);
  fs::path work = fs::absolute(options.work);
  options.work = work.string();
  fs::remove_all(work);
  fs::create_directories(work);
  std::vector<Program> programs;
  for (const char* size : kSizes)
    programs.push_back(PrepareProgram(size, work / size, work / (std::string(size) + "-lower")));
  std::fprintf(stderr, "timing the compiler in process...\n");
  TimeInProcess(programs);
  Directories dirs;
  dirs.crowded = PrepareDirectory(programs[0], work / "crowded", CROWD_FILES, false);
  dirs.alone = PrepareDirectory(programs[0], work / "alone", 0, false);
  dirs.crowdedLower = PrepareDirectory(programs[0], work / "crowded-lower", CROWD_FILES, true);
  dirs.aloneLower = PrepareDirectory(programs[0], work / "alone-lower", 0, true);
  Plan plan = MakePlan(options, programs, dirs);
  CheckPlan(launcher, plan, programs);
  RunnerCase runner[ALGORITHMS];
  std::vector<Command> runnerCommands = PrepareRunner(launcher, options, work / "runner", runner);
  std::fprintf(stderr, "timing %d rounds of %zu processes...\n", options.rounds, plan.commands.size());
  Results results(RunAlternately(launcher, plan.commands, options.rounds));
  std::fprintf(stderr, "timing %d rounds of zrcrun and Lua...\n", RUNNER_ROUNDS);
  Results runnerResults(RunAlternately(launcher, runnerCommands, RUNNER_ROUNDS));
  PrintTable(options, programs, plan, results, runner, runnerResults);
  fs::remove_all(work);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  try {
    Launcher launcher;  // first, while this process is still small
    RunBenchmark(launcher, options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tool_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
