// Drives the language server with message sequences and reads its answers: framing,
// a scripted input that writes files between messages, the field-by-field comparison
// of JSON answers, and runs of the server in-process and as the real program.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "tests/support/scratch_dir.h"

using nlohmann::json;

// "${DIR}" in messages, expectations and scripts stands for the file URI of the case's
// scratch directory.
std::string WithDirectory(std::string text, const ScratchDir& dir);

std::string Frame(const std::string& body);

// One piece of input: files written to the scratch directory, then a message (framed
// when it is sent) or raw bytes as they stand.
struct Step {
  FileSet write;
  std::string body;  // a message, framed on sending
  std::string raw;   // bytes sent as they are
  std::vector<std::string> burst;  // messages sent together, each framed
};
Step Send(const json& message);
Step Raw(std::string bytes);
Step WriteFiles(FileSet files);
// Messages that arrive together, as from a client that queued them.
Step Burst(const std::vector<json>& messages);

// The bytes a step sends, with the directory put in.
std::string StepBytes(const Step& step, const ScratchDir& dir);

// The framed messages of the server's output; problem tells what could not be read.
std::vector<json> ParseMessages(const std::string& output, std::string& problem);

// "" when actual has exactly the fields of expected with equal values, else the path
// of the first difference. The string "<any>" in expected matches any value.
std::string Difference(const json& expected, const json& actual, const std::string& path = "$");

struct ServerRun {
  int status = -1;
  std::vector<json> messages;
  std::string problem;  // a framing fault in the output
};

// The steps through RunServer in this process, each step's bytes given to the server
// only when it has handled everything before them.
ServerRun RunInProcess(const std::vector<Step>& steps, lsp::Analyzer& analyzer,
                       const ScratchDir& dir);

// Checks a run against the expected messages, one by one, naming the first difference.
void ExpectMessages(const ServerRun& run, const std::vector<json>& expected);

// Names the rows of a parameterised table by their name member.
template <class Row>
std::string RowName(const testing::TestParamInfo<Row>& row) {
  return std::string(row.param.name);
}
