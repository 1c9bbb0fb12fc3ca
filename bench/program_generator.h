// Writes MERVO programs of any size for the benchmark and the output comparison: every
// kind of declaration, nested and forward procedures, every statement, expressions at
// every precedence level, strings, packed strings, tables, reals, comments and includes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SourceFile {
  std::string name;  // relative to the program's directory, "/" between directories
  std::string text;
};

struct GeneratedProgram {
  std::vector<SourceFile> files;  // the main file PROG.MRV first, then the include files
  size_t Bytes() const;           // all files together
  size_t Lines() const;           // line feeds in all files
};

// The named sizes: "small" (about 1 KB of source), "medium" (about 40 KB), "largest",
// the largest code that still compiles (about 60 KB of code: the code space ends at
// 64 KB), and "commented" (345 KB: the largest program's code with commentary lines).
// A plain number is a size in bytes. False for anything else.
bool SourceSizeFromName(const std::string& name, size_t& bytes);

// A program of about targetBytes of source; above the largest size, the largest code
// with commentary lines at the head of its units up to at least targetBytes. The same size and seed give the same bytes
// on every host. With faults > 0, that many assignments are written with "=" for ":=",
// spread over the program, so that the compiler reports error 21 for each and goes on.
GeneratedProgram GenerateProgram(size_t targetBytes, uint64_t seed, int faults = 0);

// Writes every file into dir, creating dir and its subdirectories as needed.
void WriteProgram(const GeneratedProgram& program, const std::string& dir);
