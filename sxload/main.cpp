// The loader program: its body runs once under the runtime. "--help", "-h" and
// "--version" as the only argument are answered before it, on standard output.
#include "runtime/run.h"
#include "runtime/tool_info.h"
#include "sxload/sxload_main.h"

namespace {

const ToolInfo Sxload = {
    "sxload",
    "Usage: sxload NAME [OUT]\n"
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

int main(int argc, char** argv) {
  if (int status = AnswerInfoRequest(argc, argv, Sxload); status != INFO_NOT_ASKED) return status;
  return RunProgram(SxloadMain, argc, argv);
}
