// The runner program: --help and --version as every tool answers them, then the body
// on the process's standard streams.
#include "runtime/errors.h"
#include "runtime/tool_info.h"
#include "zrcrun/zrcrun_main.h"

int main(int argc, char** argv) {
  ResetErrors(argv[0]);  // the program's name, for what the file layer tells on standard error
  int status = AnswerInfoRequestAnywhere(argc, argv, ToolInfo{"zrcrun", ZRCRUN_USAGE});
  if (status != INFO_NOT_ASKED) return status;
  return ZrcrunMain(argc, argv, {stdin, stdout, stderr});
}
