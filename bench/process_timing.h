// Times programs as whole processes: each run is started with fork and exec in its own
// working directory, with standard input and output on files, and is timed from just
// before the fork to the return of wait4, which also reports the peak memory.
#pragma once

#include <string>
#include <vector>

struct Command {
  std::vector<std::string> argv;     // argv[0] is the program's path
  std::string dir;                   // the working directory of the run
  std::string input = "/dev/null";   // standard input, relative to dir or absolute
  std::string output = "/dev/null";  // standard output (truncated), likewise
  // Files in dir deleted before the clock starts: a run then writes its output afresh,
  // and the file system's cost of truncating or deleting an old file (milliseconds on a
  // busy disk) stays out of the figure.
  std::vector<std::string> removeFirst;
};

struct ProcessRun {
  double seconds = 0;  // wall-clock time, start-up and exit included
  long peakKb = 0;     // maximum resident set size
  int status = -1;     // exit status, or 128 + the signal that ended the process
};

// Runs the command from this process.
ProcessRun RunProcess(const Command& command);

// Runs commands from a small helper process, forked when the launcher is made: Linux
// counts into a child's peak memory the pages it shares with its parent when it is
// forked, so a launcher made at the start of main keeps the benchmark's own memory out
// of every figure. Timing and wait4 happen in the helper, exactly as in RunProcess.
class Launcher {
 public:
  Launcher();
  ~Launcher();
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;
  ProcessRun Run(const Command& command);

 private:
  int toHelper_ = -1, fromHelper_ = -1;
  int helper_ = -1;  // process id
};

// runs[r][c] is round r of command c. Every round runs each command once, in the order
// given, so that the machine's drifts in speed touch all of them alike; one round
// before them warms the caches and is not kept.
std::vector<std::vector<ProcessRun>> RunAlternately(Launcher& launcher,
                                                    const std::vector<Command>& commands,
                                                    int rounds);

// The q-quantile (0 to 1) of the values, interpolating between neighbours.
double Quantile(std::vector<double> values, double q);
inline double Median(std::vector<double> values) { return Quantile(std::move(values), 0.5); }
