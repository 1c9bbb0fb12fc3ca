// A second real client: Emacs in batch mode with eglot starts mervo-lsp for a .mrv
// buffer, and the test reads what the editor shows: the diagnostics Flymake holds, where
// a definition jump lands, the buffer after a rename, and eglot's log of the shutdown
// (eglot sends shutdown and exit with "params": null).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/lsp/messages.h"
#include "tests/lsp/server_process.h"

namespace {

// Count is declared here; Y in the include file; the 1 lacks its ";" (error 41 at Y).
const std::string PROG = "include DEFS;\nint Count;\nbegin\n  Count:= 1\n  Y:= Count\nend\n";
const std::string DEFS = "int X, Y;\n";

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HaveEglot() {
  std::optional<std::string> emacs = FindProgram("emacs");
  if (!emacs) return false;
  std::string command = *emacs + " --batch --eval \"(progn (require 'package) (package-initialize) "
                                 "(kill-emacs (if (require 'eglot nil t) 0 1)))\" >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST(Emacs, ShowsTheDiagnosticsJumpsRenamesAndShutsTheServerDown) {
  if (!HaveEglot()) GTEST_SKIP() << "emacs with eglot is not installed (Debian: emacs-nox elpa-eglot)";
  ScratchDir dir;
  dir.WriteAll({{"PROG.mrv", PROG}, {"DEFS.MRV", DEFS}});
  std::string result = dir.Path() + "/result.json";
  std::map<std::string, std::string> environment = {
      {"MERVO_LSP_FILE", dir.Path() + "/PROG.mrv"},
      {"MERVO_LSP_COMMAND", json(std::vector<std::string>{MERVO_LSP_PATH}).dump()},
      {"MERVO_LSP_JUMP", "5,2"},
      {"MERVO_LSP_RENAME", "4,3,Total"},
      {"MERVO_LSP_RESULT", result},
      {"HOME", dir.Path()}};
  ChildProcess editor({*FindProgram("emacs"), "--batch", "-l", TESTS_LSP_DIR "/emacs_client.el"}, dir.Path(),
                      environment);
  editor.CloseInput();
  EXPECT_EQ(editor.Wait(90), 0) << "Emacs did not end by itself";
  std::string text = ReadText(result);
  ASSERT_FALSE(text.empty()) << "Emacs wrote no result";
  json shown = json::parse(text);
  ASSERT_FALSE(shown.contains("error")) << shown["error"];
  json expected = {
      // eglot writes the source and the code before the message.
      {"diagnostics", {{{"line", 5}, {"column", 2}, {"message", "mervo [41]: \";\" EXPECTED BUT NOT FOUND"}}}},
      {"jump", {{"file", dir.Path() + "/DEFS.MRV"}, {"line", 1}, {"column", 7}}},
      {"renamed", "include DEFS;\nint Total;\nbegin\n  Total:= 1\n  Y:= Total\nend\n"},
      {"errorAnswers", false},
      {"shutdownAnswered", true},
      {"exitSent", true},
      {"status", "<any>"},
      {"signalled", "<any>"}};
  EXPECT_EQ(Difference(expected, shown), "");
  // The server ends with status 0 on exit; eglot 1.9's connection deletes the process
  // the moment exit is written, so the end it sees may be its own kill instead.
  EXPECT_TRUE(shown["status"] == 0 || (shown["signalled"] == true && shown["status"] == 9)) << shown.dump();
}

}  // namespace
