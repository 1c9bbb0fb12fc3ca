// A third real client: a node program on vscode-jsonrpc, VS Code's own wire layer
// (tests/lsp/node_client, locked by its package-lock.json), for the requests that the
// editors' batch modes cannot reach: signature help, semantic tokens, folding and
// selection ranges, workspace symbols, prepare rename, references, highlights and a
// refused rename, then a shutdown with exit status 0.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/lsp/messages.h"
#include "tests/lsp/server_process.h"
#include "tests/support/program_run.h"

namespace {

const std::string CLIENT_DIR = TESTS_LSP_DIR "/node_client";

// Inner, declared in Outer, uses Outer's argument N and the global Count.
const std::string NESTED =
    "int Count;\n"               // 0: Count 4-9
    "proc Outer(N); int N;\n"    // 1: Outer 5-10, N 19-20
    "  proc Inner;\n"            // 2: Inner 7-12
    "    Count:= N;\n"           // 3: Count 4-9, N 12-13, ";" 13
    "  Inner;\n"                 // 4: Inner 2-7, ";" 7
    "begin Outer(1) end\n";      // 5: Outer 6-11, "(" 11

json At(const std::string& uri, int line, int column1, int column2) {
  return {{"uri", uri}, {"range", Range(line, column1, line, column2)}};
}

TEST(NodeClient, ServesTheRequestsOfVsCodesWireLayer) {
  std::optional<std::string> node = FindProgram("node");
  if (!node) GTEST_SKIP() << "node is not installed";
  if (!std::filesystem::is_directory(CLIENT_DIR + "/node_modules/vscode-jsonrpc"))
    GTEST_SKIP() << "vscode-jsonrpc is not installed: run npm ci in tests/lsp/node_client";
  ScratchDir dir;
  dir.Write("A.MRV", NESTED);
  ProgramRun run = RunExecutable(dir, *node, {CLIENT_DIR + "/client.js", MERVO_LSP_PATH, dir.Path()}, "");
  ASSERT_EQ(run.status, 0) << run.console;
  json shown = json::parse(run.console);
  ASSERT_FALSE(shown.contains("error")) << shown["error"];
  std::string uri = "file://" + dir.Path() + "/A.MRV";
  json answers = {
      {"signatureHelp",
       {{"signatures", {{{"label", "Outer(N: integer variable)"}, {"documentation", "procedure"},
                         {"parameters", {{{"label", "N: integer variable"}}}}}}},
        {"activeSignature", 0},
        {"activeParameter", 0}}},
      {"semanticTokens", {{"data", {0, 4, 5, 0, 1, 1, 5, 5, 2, 1, 0, 14, 1, 1, 1, 1, 7, 5, 2, 1,
                                     1, 4, 5, 0, 0, 0, 8, 1, 1, 0, 1, 2, 5, 2, 0, 1, 6, 5, 2, 0}}}},
      {"foldingRanges", {{{"startLine", 1}, {"endLine", 4}}, {{"startLine", 2}, {"endLine", 3}}}},
      {"selectionRanges",
       {{{"range", Range(3, 4, 3, 9)},
         {"parent",
          {{"range", Range(2, 2, 3, 14)},
           {"parent", {{"range", Range(1, 0, 4, 8)}, {"parent", {{"range", Range(0, 0, 6, 0)}}}}}}}}}},
      {"workspaceSymbols",
       {{{"name", "Outer"}, {"kind", 12}, {"location", At(uri, 1, 5, 10)}},
        {{"name", "Inner"}, {"kind", 12}, {"location", At(uri, 2, 7, 12)}, {"containerName", "Outer"}}}},
      {"prepareRename", {{"range", Range(3, 4, 3, 9)}, {"placeholder", "Count"}}},
      {"references", {At(uri, 1, 19, 20), At(uri, 3, 12, 13)}},
      {"highlights", {{{"range", Range(0, 4, 0, 9)}, {"kind", 3}}, {{"range", Range(3, 4, 3, 9)}, {"kind", 3}}}}};
  // Renaming Count to N is refused: N is visible where Count is used, inside Inner.
  json expected = {{"diagnostics", json::array()}, {"answers", answers}, {"refused", -32803}, {"status", 0}};
  EXPECT_EQ(Difference(expected, shown), "");
}

}  // namespace
