// A real client: Neovim in headless mode starts the server for a .mrv buffer through
// its built-in LSP client, and the test reads what the editor itself shows: the
// diagnostics of the buffer and where a definition jump lands.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "tests/lsp/messages.h"
#include "tests/lsp/server_process.h"
#include "tests/support/markdown.h"

namespace {

// An error in the main file, and a name whose declaration is in the include file.
const std::string PROG = "include DEFS;\nbegin\n  X:= 1\n  Y:= 2\nend\n";
const std::string DEFS = "int X, Y;\n";
// What the compiler reports for it, as the fake analysis gives it.
const std::string SCRIPT = R"([{"text": "include DEFS;\nbegin\n  X:= 1\n  Y:= 2\nend\n",
  "includes": [{"name": "DEFS.MRV", "text": "int X, Y;\n"}],
  "diagnostics": [{"at": [0, 3, 2, 3], "number": 41, "message": "\";\" EXPECTED BUT NOT FOUND"}],
  "declarations": [{"name": "X", "kind": 3, "value": 5, "at": [1, 0, 4, 5]},
                   {"name": "Y", "kind": 3, "value": 7, "at": [1, 0, 7, 8]}],
  "references": [{"at": [0, 2, 2, 3], "declaration": 0}, {"at": [0, 3, 2, 3], "declaration": 1}]}])";

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs Neovim on PROG.mrv with the server command and returns what it wrote.
json RunEditor(const ScratchDir& dir, const std::vector<std::string>& server) {
  std::optional<std::string> nvim = FindProgram("nvim");
  std::string result = dir.Path() + "/result.json";
  std::map<std::string, std::string> environment = {
      {"MERVO_LSP_FILE", dir.Path() + "/PROG.mrv"},
      {"MERVO_LSP_COMMAND", json(server).dump()},
      {"MERVO_LSP_JUMP", "3,2"},
      {"MERVO_LSP_RESULT", result},
      {"HOME", dir.Path()},
      {"XDG_CONFIG_HOME", dir.Path() + "/config"},
      {"XDG_DATA_HOME", dir.Path() + "/data"},
      {"XDG_STATE_HOME", dir.Path() + "/state"},
      {"XDG_CACHE_HOME", dir.Path() + "/cache"}};
  ChildProcess editor({*nvim, "--headless", "--clean", "-n", "-i", "NONE", "-c",
                       "luafile " TESTS_LSP_DIR "/neovim_client.lua"},
                      dir.Path(), environment);
  editor.CloseInput();
  int status = editor.Wait(60);
  EXPECT_EQ(status, 0) << "Neovim did not end by itself";
  std::string text = ReadText(result);
  return text.empty() ? json::object() : json::parse(text);
}

void ExpectTheEditorShowsTheErrorAndJumps(const std::vector<std::string>& server) {
  ScratchDir dir;
  dir.WriteAll({{"PROG.mrv", PROG}, {"DEFS.MRV", DEFS}});
  json shown = RunEditor(dir, server);
  ASSERT_FALSE(shown.contains("error")) << shown["error"];
  json expected = {
      {"diagnostics",
       {{{"lnum", 3}, {"col", 2}, {"end_lnum", 3}, {"end_col", 3}, {"severity", 1},
         {"message", "\";\" EXPECTED BUT NOT FOUND"}, {"source", "mervo"}, {"code", 41}}}},
      {"jump", {{"file", dir.Path() + "/DEFS.MRV"}, {"line", 1}, {"column", 4}}},
      {"exit_code", 0}};  // Neovim's stop sends shutdown, then exit
  EXPECT_EQ(Difference(expected, shown), "");
}

bool HaveNeovim() { return FindProgram("nvim").has_value(); }

// The server's side of the protocol as a real client speaks it: the fake analysis.
TEST(Neovim, ShowsTheDiagnosticsAndJumpsToTheDefinition) {
  if (!HaveNeovim()) GTEST_SKIP() << "nvim is not installed";
  ScratchDir scripts;
  scripts.Write("script.json", SCRIPT);
  ExpectTheEditorShowsTheErrorAndJumps({LSP_FAKE_SERVER_PATH, scripts.Path() + "/script.json"});
}

// End to end: the mervo-lsp program with the compiler's analysis.
TEST(Neovim, ShowsWhatTheCompilerFindsThroughMervoLsp) {
  if (!HaveNeovim()) GTEST_SKIP() << "nvim is not installed";
  ExpectTheEditorShowsTheErrorAndJumps({MERVO_LSP_PATH});
}

// The set-up of the tools guide, as written there: its keys work on this Neovim, and
// once the server has stopped a MERVO buffer opened later gets a server again.
TEST(Neovim, TheGuidesSetUpMapsTheKeysAndStartsTheServerAgain) {
  if (!HaveNeovim()) GTEST_SKIP() << "nvim is not installed";
  std::vector<std::string> setUp = FencedBlocks(ReadText(DOCS_DIR "/tools.md"), "lua");
  ASSERT_EQ(setUp.size(), 1u) << "the tools guide should hold one Lua block, the Neovim set-up";
  ScratchDir dir;
  dir.WriteAll({{"PROG.mrv", PROG}, {"DEFS.MRV", DEFS}, {"OTHER.mrv", "begin\n  Z:= 1\nend\n"},
                {"config/nvim/init.lua", setUp.front()}, {"bin/.keep", ""}});
  ASSERT_EQ(symlink(MERVO_LSP_PATH, (dir.Path() + "/bin/mervo-lsp").c_str()), 0);
  const char* path = std::getenv("PATH");
  std::string result = dir.Path() + "/result.json";
  std::map<std::string, std::string> environment = {
      {"MERVO_LSP_FILE", dir.Path() + "/PROG.mrv"},
      {"MERVO_LSP_OTHER", dir.Path() + "/OTHER.mrv"},
      {"MERVO_LSP_JUMP", "4,2"},
      {"MERVO_LSP_RESULT", result},
      {"PATH", dir.Path() + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin")},
      {"HOME", dir.Path()},
      {"XDG_CONFIG_HOME", dir.Path() + "/config"},
      {"XDG_DATA_HOME", dir.Path() + "/data"},
      {"XDG_STATE_HOME", dir.Path() + "/state"},
      {"XDG_CACHE_HOME", dir.Path() + "/cache"}};
  ChildProcess editor({*FindProgram("nvim"), "--headless", "-n", "-i", "NONE", "-c",
                       "luafile " TESTS_LSP_DIR "/neovim_guide.lua"},
                      dir.Path(), environment);
  editor.CloseInput();
  EXPECT_EQ(editor.Wait(60), 0) << "Neovim did not end by itself";
  std::string text = ReadText(result);
  ASSERT_FALSE(text.empty()) << "Neovim wrote no result";
  json shown = json::parse(text);
  ASSERT_FALSE(shown.contains("error")) << shown["error"];
  // The error 41 stands at Y, line 4 column 2; Y is declared in DEFS.MRV at 1,7; the
  // other buffer's Z is undeclared.
  json expected = {{"diagnostics", 1},
                   {"next_diagnostic", {{"file", dir.Path() + "/PROG.mrv"}, {"line", 4}, {"column", 2}}},
                   {"jump", {{"file", dir.Path() + "/DEFS.MRV"}, {"line", 1}, {"column", 7}}},
                   {"served_again", true},
                   {"other_diagnostics", 1}};
  EXPECT_EQ(Difference(expected, shown), "");
}

}  // namespace
