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
};

struct ProcessRun {
  double seconds = 0;  // wall-clock time, start-up and exit included
  long peakKb = 0;     // maximum resident set size
  int status = -1;     // exit status, or 128 + the signal that ended the process
};

ProcessRun RunProcess(const Command& command);

// runs[r][c] is round r of command c. Every round runs each command once, in the order
// given, so that the machine's drifts in speed touch all of them alike; one round
// before them warms the caches and is not kept.
std::vector<std::vector<ProcessRun>> RunAlternately(const std::vector<Command>& commands,
                                                    int rounds);

// The q-quantile (0 to 1) of the values, interpolating between neighbours.
double Quantile(std::vector<double> values, double q);
inline double Median(std::vector<double> values) { return Quantile(std::move(values), 0.5); }
