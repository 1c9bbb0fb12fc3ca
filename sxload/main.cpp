// The loader program: its body runs once under the runtime. "--help", "-h" and
// "--version" as the only argument are answered before it, on standard output; the
// host's options (-C DIR, --base HEX) come before the command tail.
#include <cstdio>
#include <string_view>
#include <vector>

#include "runtime/run.h"
#include "runtime/tool_command_line.h"
#include "runtime/tool_info.h"
#include "sxload/sxload_main.h"

namespace {

const ToolInfo Sxload = {
    "sxload",
    "Usage: sxload [-C DIR] [--base HEX] NAME [OUT]\n"
    "       sxload --help | -h | --version\n"
    "\n"
    "Loads the ZRC file NAME.ZRC at an execution base address and writes it as SX\n"
    "assembly source, OUT.ASM (NAME.ASM when no second name is given). Any extension\n"
    "given with either name is replaced. The text goes to OUT.$$$ first; when it is\n"
    "complete, an existing OUT.ASM becomes the backup OUT.BAK and OUT.$$$ becomes\n"
    "OUT.ASM. File names are matched without regard to case.\n"
    "\n"
    "sxload asks for the base address (the value of the label PROGLO) and reads it\n"
    "in hexadecimal from standard input: echo 400 | sxload NAME. A program fits when\n"
    "its code has at most (7FF - base) x 3 / 2 bytes, rounded down.\n"
    "\n"
    "Options:\n"
    "  /X          a \"/\" and the character after it are accepted and ignored\n"
    "Before the names (\"--\" ends them):\n"
    "  -C DIR      change to DIR first; every name is then taken from DIR\n"
    "  --base HEX  answer the base-address question with HEX, as if it were typed\n"
    "  --help, -h  show this text and exit (as the only argument)\n"
    "  --version   show the version and exit (as the only argument)\n"
    "\n"
    "Exit status: 0 when the assembly file was written; 1 after an illegal or too big\n"
    "ZRC file and after any other error.\n"
    "\n"
    "The guide tools.md (the tools, the ZRC format and the assembly layout) is\n"
    "installed in share/doc/mervo under the installation prefix, with the language\n"
    "guide and example programs; see also the manual page sxload(1).\n",
};

}  // namespace

constexpr ToolOption SXLOAD_OPTIONS[] = {CHANGE_DIRECTORY_OPTION, {"--base", true}};

// The answer is one line, as typed: nothing, or a line end inside it, would not be one.
bool IsOneLine(std::string_view answer) {
  return !answer.empty() && answer.find_first_of("\r\n") == std::string_view::npos;
}

int main(int argc, char** argv) {
  if (int status = AnswerInfoRequest(argc, argv, Sxload); status != INFO_NOT_ASKED) return status;
  std::vector<ToolArgument> options;
  int tail = ScanLeadingOptions(argc, argv, SXLOAD_OPTIONS, options, stderr, "sxload");
  if (tail < 0) return TOOL_FAILURE;
  for (const ToolArgument& option : options) {
    if (option.option->name != "--base") continue;
    if (!IsOneLine(option.text))
      return RefuseCommandLine(stderr, "sxload", "--base takes the answer as one line of text");
    SetBaseAnswer(option.text.data());
  }
  if (!ChangeDirectories(options, stderr, "sxload")) return TOOL_FAILURE;
  // The tail is made of the arguments after the options, as if they were all there was.
  std::vector<const char*> args = {argv[0]};
  args.insert(args.end(), argv + tail, argv + argc);
  return RunProgram(SxloadMain, static_cast<int>(args.size()), args.data());
}
