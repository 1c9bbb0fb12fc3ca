/*
 * Runs a table row against the server in-process, with either the scripted analysis or the real
 * one. Both runners write the disk files before the server starts, and put the scratch directory
 * into the expected messages before comparing.
 */
#include <gtest/gtest.h>

#include "tests/lsp/sequence_case.h"

#include "tests/lsp/fake_analysis.h"

json Entry(const std::string& text, const std::string& members) {
  json entry = json::parse(members);
  // Set after parsing, so text replaces a "text" given in members.
  entry["text"] = text;
  return entry;
}

void RunSequenceCase(const SequenceCase& c) {
  ScratchDir dir;
  dir.WriteAll(c.disk);
  // The script becomes one JSON array, dumped to text so the directory can be replaced at any
  // depth.
  FakeAnalyzer fake(WithDirectory(json(c.script).dump(), dir));
  ServerRun run = RunInProcess(c.steps, fake, dir);
  std::vector<json> expected;
  for (const json& message : c.expected) expected.push_back(json::parse(WithDirectory(message.dump(), dir)));
  ExpectMessages(run, expected);
  EXPECT_EQ(run.status, c.status);
}

void RunWithTheCompiler(const SequenceCase& c) {
  ScratchDir dir;
  dir.WriteAll(c.disk);
  std::unique_ptr<lsp::Analyzer> analyzer = lsp::MakeAnalyzer();
  ServerRun run = RunInProcess(c.steps, *analyzer, dir);
  std::vector<json> expected;
  for (const json& message : c.expected) expected.push_back(json::parse(WithDirectory(message.dump(), dir)));
  ExpectMessages(run, expected);
  EXPECT_EQ(run.status, c.status);
}

std::string CaseName(const testing::TestParamInfo<SequenceCase>& info) { return RowName(info); }

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }
