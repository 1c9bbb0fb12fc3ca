#include "sxload/assembly_output.h"
