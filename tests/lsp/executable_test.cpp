// The mervo-lsp program itself: its command line, a whole session on its standard
// streams, answers that come as soon as a request is complete, and its manual page.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "tests/lsp/messages.h"
#include "tests/lsp/server_process.h"
#include "tests/support/program_run.h"

namespace {

const std::string PROGRAM = MERVO_LSP_PATH;

// The directory goes into the dumped text before Frame wraps it. In the other order, a length
// already written in the header would no longer fit the body.
std::string Framed(const std::vector<json>& messages, const ScratchDir& dir) {
  std::string bytes;
  for (const json& message : messages) bytes += Frame(WithDirectory(message.dump(), dir));
  return bytes;
}

std::vector<json> Expected(const std::vector<json>& messages, const ScratchDir& dir) {
  std::vector<json> expanded;
  for (const json& message : messages) expanded.push_back(json::parse(WithDirectory(message.dump(), dir)));
  return expanded;
}

// One row: the arguments, the text that standard output must begin with, and the exit status. An
// empty output field accepts whatever was printed, as the comparison then covers no characters.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  std::string output;  // the start of standard output
  int status;
};

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, IsAnsweredBeforeAnyMessage) {
  ScratchDir dir;
  ProgramRun run = RunExecutable(dir, PROGRAM, GetParam().args, "");
  EXPECT_EQ(run.console.substr(0, GetParam().output.size()), GetParam().output);
  EXPECT_EQ(run.status, GetParam().status);
}

// Help and version win over what stands beside them: --tcp alone ends with 1, but --tcp --version
// prints the version and ends with 0. The version rows stop before the text that follows the
// brackets, so that text may change freely.
INSTANTIATE_TEST_SUITE_P(
    MervoLsp, CommandLine,
    testing::Values(CommandLineCase{"Help", {"--help"}, "usage: mervo-lsp [--stdio]\n", 0},
                    CommandLineCase{"ShortHelp", {"-h"}, "usage: mervo-lsp [--stdio]\n", 0},
                    CommandLineCase{"Version", {"--version"}, "mervo-lsp (MERVO tool chain) ", 0},
                    CommandLineCase{"HelpInAnyPosition", {"--stdio", "--help"}, "usage: mervo-lsp [--stdio]\n", 0},
                    CommandLineCase{"VersionAfterAnUnknownArgument", {"--tcp", "--version"},
                                    "mervo-lsp (MERVO tool chain) ", 0},
                    CommandLineCase{"AnUnknownArgument", {"--tcp"}, "", 1},
                    CommandLineCase{"StdioAndNoInput", {"--stdio"}, "", 1}),
    RowName<CommandLineCase>);

// What the program finds in "int X;" and a use of X: the compiler's analysis sees the
// variable.
json HoverOnX() {
  return HoverText("X: integer variable\nlevel 0 (main program), frame offset 5", Range(1, 6, 1, 7));
}

json SymbolsOfX() {
  return {Symbol("X", "integer variable", 13, Range(0, 4, 0, 5), Range(0, 4, 0, 5))};
}

TEST(MervoLsp, ServesASessionOnItsStandardStreams) {
  ScratchDir dir;
  std::vector<json> session = {Initialize(),          Initialized(),
                               Open("A.MRV", "int X;\nbegin X:= 1 end\n"),
                               Hover(1, "A.MRV", 1, 6), Symbols(2, "A.MRV"),
                               Request(3, "textDocument/formatting", AtPosition("A.MRV", 1, 6)),
                               Shutdown(4),           Exit()};
  std::string input = Framed(session, dir);
  // Two broken messages go first: a length that is no number, with {} after it, then a well-framed
  // body that is not JSON. The server must answer each with a null id and still find the header
  // that follows {} without a line break.
  input.insert(0, "Content-Length: x\r\n\r\n{}" + Frame("{oops"));
  ProgramRun run = RunExecutable(dir, PROGRAM, {}, input);
  ServerRun answers;
  answers.status = run.status;
  answers.messages = ParseMessages(run.console, answers.problem);
  // The initialized and exit messages get no answer, and opening the document yields published
  // diagnostics instead. The formatting request gets -32601, the JSON-RPC code for an unknown
  // method, and the session still goes on to answer the shutdown.
  ExpectMessages(answers, Expected({Error(nullptr, -32600), Error(nullptr, -32700), InitializeResult(),
                                    Published("A.MRV", json::array(), 1), Result(1, HoverOnX()),
                                    Result(2, SymbolsOfX()), Error(3, -32601), Result(4, nullptr)},
                                   dir));
  EXPECT_EQ(run.status, 0);
}

// A request cut into pieces that arrive apart is answered when its last piece comes,
// and before the client sends anything more.
TEST(MervoLsp, AnswersARequestAsSoonAsItIsComplete) {
  ScratchDir dir;
  ChildProcess server({PROGRAM}, dir.Path());
  std::string first = Frame(Initialize().dump());
  size_t sent = 0;
  // Each turn sends the bytes from sent up to cut, so the cuts must rise; a smaller one would wrap
  // the unsigned difference. The first cut falls in the header, and the last leaves three bytes of
  // the body unsent.
  for (size_t cut : {size_t{7}, size_t{25}, first.size() - 3}) {
    ASSERT_TRUE(server.Write(first.substr(sent, cut - sent)));
    sent = cut;
    EXPECT_FALSE(server.ReadMessage(50).has_value()) << "an answer before the request was complete";
  }
  ASSERT_TRUE(server.Write(first.substr(sent)));
  std::optional<json> answer = server.ReadMessage(20000);
  ASSERT_TRUE(answer.has_value()) << "no answer; output so far: " << server.Output();
  EXPECT_EQ(Difference(InitializeResult(), *answer), "");
  // Shutdown is written only after the first answer was read, so later input cannot have set that
  // answer off.
  ASSERT_TRUE(server.Write(Frame(Shutdown(1).dump())));
  answer = server.ReadMessage(20000);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(Difference(Result(1, nullptr), *answer), "");
  ASSERT_TRUE(server.Write(Frame(Exit().dump())));
  EXPECT_EQ(server.Wait(20), 0);
}

TEST(MervoLsp, EndsWhenItsInputEnds) {
  ScratchDir dir;
  ChildProcess server({PROGRAM}, dir.Path());
  // The header promises 1000 bytes and 10 arrive before the input closes. The server has to give
  // up waiting for the rest and end with 1, the same status as for no input at all.
  ASSERT_TRUE(server.Write("Content-Length: 1000\r\n\r\n{\"jsonrpc\""));
  server.CloseInput();
  EXPECT_EQ(server.Wait(20), 1);
}

TEST(MervoLsp, TheManualPageRendersWithoutWarnings) {
  std::optional<std::string> groff = FindProgram("groff");
  if (!groff) GTEST_SKIP() << "groff is not installed";
  // -ww turns on all warnings and -z drops the formatted page, so with 2>&1 whatever comes through
  // the pipe is a complaint.
  std::string command = *groff + " -man -ww -z " + DOCS_DIR "/man/mervo-lsp.1 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string warnings;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) warnings += line;
  int status = pclose(pipe);
  EXPECT_EQ(warnings, "");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
