// The language server program: MERVO's diagnostics, outline, hover, definition and
// completion for any editor, over standard input and output.
#include <cstdio>
#include <string>
#include <vector>

#include "lsp/server.h"
#include "runtime/tool_command_line.h"
#include "runtime/tool_info.h"

namespace {

// Settles the command line and then hands the process over to the server. A request for help or
// the version is answered first and ends the program; then the options are scanned, stray
// arguments refused and -C applied. The server runs last and its result is the exit status. From
// there on standard output carries the protocol, and complaints about the command line go to
// stderr.
const char* const USAGE =
    "usage: mervo-lsp [--stdio]\n"
    "       mervo-lsp --help | -h | --version\n"
    "\n"
    "The MERVO language server. An editor starts it and speaks the Language Server\n"
    "Protocol with it on standard input and output: errors as you type, outline,\n"
    "hover, go to definition and completion for MERVO source files. Include files\n"
    "are read from the editor's open buffers first, then from the directory of the\n"
    "main document.\n"
    "\n"
    "  --stdio    talk on standard input and output (the only way; accepted for\n"
    "             editors that pass it)\n"
    "  -C DIR     change to DIR first\n"
    "\n"
    "Setup for Neovim, VS Code and Emacs: docs/tools.md, \"Editor integration\".\n";

}  // namespace

int main(int argc, char** argv) {
  int status = AnswerInfoRequestAnywhere(argc, argv, ToolInfo{"mervo-lsp", USAGE});
  if (status != INFO_NOT_ASKED) return status;
  constexpr ToolOption LSP_OPTIONS[] = {{"--stdio", false}, CHANGE_DIRECTORY_OPTION};
  std::vector<ToolArgument> arguments;
  if (!ScanToolArguments(argc, argv, LSP_OPTIONS, arguments, stderr, "mervo-lsp")) return TOOL_FAILURE;
  for (const ToolArgument& arg : arguments)
    if (arg.option == nullptr)
      return RefuseCommandLine(stderr, "mervo-lsp", "unexpected argument " + std::string(arg.text));
  if (!ChangeDirectories(arguments, stderr, "mervo-lsp")) return TOOL_FAILURE;
  std::unique_ptr<lsp::Analyzer> analyzer = lsp::MakeAnalyzer();
  // The analyzer is owned here and outlives the server, which gets only a reference to it.
  return lsp::RunServerOnStandardStreams(*analyzer);
}
