#include "sxload/sxload_main.h"
void SxloadMain() {}
