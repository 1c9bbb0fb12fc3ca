// The runner program: --help and --version as every tool answers them, then the body
// on the process's standard streams.
#include "runtime/tool_info.h"
#include "zrcrun/zrcrun_main.h"

int main(int argc, char** argv) {
  int status = AnswerInfoRequestAnywhere(argc, argv, ToolInfo{"zrcrun", ZRCRUN_USAGE});
  if (status != INFO_NOT_ASKED) return status;
  return ZrcrunMain(argc, argv, {stdin, stdout, stderr});
}
