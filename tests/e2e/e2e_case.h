// One end-to-end case: the files a directory starts with, the command line and the
// scripted standard input, and everything the real program must leave: its console
// transcript, its exit status and every file, byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

enum class Tool { Compiler, Sxload };

struct E2ECase {
  std::string name;
  Tool tool = Tool::Compiler;
  FileSet given;                  // files before the run
  std::vector<std::string> args;  // the command line after the program name
  std::string input;              // standard input
  std::string console;            // expected standard output
  int status = 0;                 // expected exit status
  FileSet made;                   // files created or changed by the run, with their bytes
  std::vector<std::string> gone;  // given files the run removes
  std::optional<std::string> errors;  // expected standard error, when the case checks it;
                                      // "{DIR}" stands for the directory of the run
};

// Runs the case in a fresh scratch directory and checks the transcript, the status and
// that the directory holds exactly the given files updated by made and gone.
void ExpectRun(const E2ECase& c);

std::string ToolPath(Tool tool);

// Lets a table of cases print its names in test output.
inline std::string CaseName(const E2ECase& c) { return c.name; }
inline void PrintTo(const E2ECase& c, std::ostream* os) { *os << c.name; }

// A table of cases, each row its own test, named group/table.Runs/<case name>.
#define E2E_TABLE(group, table, cases)                          \
  class table : public testing::TestWithParam<E2ECase> {};      \
  TEST_P(table, Runs) { ExpectRun(GetParam()); }                \
  INSTANTIATE_TEST_SUITE_P(group, table, testing::ValuesIn(cases))
