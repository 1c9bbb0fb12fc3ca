// The compiler program: its body runs once under the runtime. "--help", "-h" and
// "--version" as the only argument are answered before it, on standard output; the
// host's options (-C DIR, --deps FILE) come before the command tail.
#include <cstdio>
#include <string>
#include <vector>

#include "compiler/driver/command_line.h"
#include "compiler/driver/compiler_main.h"
#include "runtime/run.h"
#include "runtime/tool_command_line.h"
#include "runtime/tool_info.h"

namespace {

const ToolInfo Compiler = {
    "compiler",
    "Usage: compiler [-C DIR] [--deps FILE] NAME [/L | /O]\n"
    "       compiler --help | -h | --version\n"
    "\n"
    "Compiles the MERVO program NAME.MRV, with the files it includes, into the ZRC\n"
    "file NAME.ZRC. When NAME has an extension of its own, that file is read, and the\n"
    "ZRC file still takes the extension .ZRC. File names are matched without regard\n"
    "to case; a new ZRC file is created as NAME.ZRC.\n"
    "\n"
    "Options, one at most, before or after the name, in upper or lower case:\n"
    "  /L          list the source on the console as it is read\n"
    "  /O          do not optimise (the compiler prints \"non-optimized\")\n"
    "\n"
    "Before the name (\"--\" ends them):\n"
    "  -C DIR      change to DIR first; every name is then taken from DIR\n"
    "  --deps FILE write a make rule into FILE: the ZRC file and every source and\n"
    "              include file read, by their names on disk\n"
    "\n"
    "  --help, -h  show this text and exit (as the only argument)\n"
    "  --version   show the version and exit (as the only argument)\n"
    "\n"
    "After each error the compiler asks \"ATTEMPT TO CONTINUE (Y/N)?\" and reads a\n"
    "line from standard input: N ends the run, any other answer goes on to find\n"
    "further errors, and so does the end of the input (compiler NAME </dev/null).\n"
    "Exit status: 0 when the program compiled without an error, 1 otherwise.\n"
    "\n"
    "The guides language.md (the language) and tools.md (the tools, their messages\n"
    "and the ZRC format) are installed in share/doc/mervo under the installation\n"
    "prefix, with example programs; see also the manual page compiler(1).\n",
};

}  // namespace

constexpr ToolOption COMPILER_OPTIONS[] = {CHANGE_DIRECTORY_OPTION, {"--deps", true}};

int main(int argc, char** argv) {
  if (int status = AnswerInfoRequest(argc, argv, Compiler); status != INFO_NOT_ASKED) return status;
  std::vector<ToolArgument> options;
  int tail = ScanLeadingOptions(argc, argv, COMPILER_OPTIONS, options, stderr, "compiler");
  if (tail < 0 || !ChangeDirectories(options, stderr, "compiler")) return TOOL_FAILURE;
  // The make rule names its files as seen from here: after every -C, in turn.
  std::string deps, startedFrom;
  for (const ToolArgument& option : options) {
    std::string text(option.text);
    if (option.option->name == "--deps") deps = text;
    else if (text.front() == '/' || startedFrom.empty()) startedFrom = text;
    else startedFrom += "/" + text;
  }
  if (!deps.empty()) SetDependencyFile(deps.c_str(), startedFrom.c_str());
  // The tail is made of the arguments after the options, as if they were all there was.
  std::vector<const char*> args = {argv[0]};
  args.insert(args.end(), argv + tail, argv + argc);
  return RunProgram(CompilerMain, static_cast<int>(args.size()), args.data());
}
