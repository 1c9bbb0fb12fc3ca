// The disassembler program: its body writes the listing to standard output.
#include <cstdio>

#include "runtime/errors.h"
#include "zrcdis/zrcdis_main.h"

// The program's name goes into what the file layer tells on standard error.
int main(int argc, char** argv) {
  ResetErrors(argv[0]);
  return ZrcdisMain(argc, argv, stdout, stderr);
}
