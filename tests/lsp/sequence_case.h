// A case of the protocol driver: files on disk, the fake analysis's script, the
// messages the client sends, and the messages and exit status expected back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lsp/messages.h"

struct SequenceCase {
  std::string name;
  std::vector<json> script;  // entries of the fake analysis (see fake_analysis.h)
  FileSet disk;
  std::vector<Step> steps;
  std::vector<json> expected;
  int status = 1;  // no shutdown before the input ends
};

// An entry of the fake analysis for a main text: the other members as JSON text.
json Entry(const std::string& text, const std::string& members = "{}");

// Runs the case in-process and checks every answer and the exit status.
void RunSequenceCase(const SequenceCase& c);
// The same with the analysis that the mervo-lsp program runs (the script is not used).
void RunWithTheCompiler(const SequenceCase& c);

// A failing case shows its name.
void PrintTo(const SequenceCase& c, std::ostream* out);

// Names parameterised cases after their rows.
std::string CaseName(const testing::TestParamInfo<SequenceCase>& info);
