// The disassembler program: its body writes the listing to standard output.
#include <cstdio>

#include "zrcdis/zrcdis_main.h"

int main(int argc, char** argv) { return ZrcdisMain(argc, argv, stdout, stderr); }
